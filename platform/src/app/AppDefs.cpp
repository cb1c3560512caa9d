#include <AppDefs.h>

// Cursor data: size, depth, hot spot; the display server draws its own
// cursors and tells these apart by address.
const unsigned char B_HAND_CURSOR[] = {16, 1, 2, 2, 'H', 'A', 'N', 'D'};
const unsigned char B_I_BEAM_CURSOR[] = {16, 1, 7, 8, 'I', 'B', 'E', 'A', 'M'};
