// The application object: registers the program with the platform and gives
// its windows the program's icon.
#ifndef JBX_GUI_BEOS_APP_H
#define JBX_GUI_BEOS_APP_H

#include "jbx_utils_beos_string.h"

// Loads the image file as the icon of every window made afterwards; false
// (and no icon) when the file cannot be read as an image.
bool JBXSetApplicationIcon(const YString& imagePath);

#endif
