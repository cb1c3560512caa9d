// The window constants live with the display server, which reads them.
#include <server/WindowConstants.h>
