// The old place of the Xvfb test helpers (tests/support/xvfb_support.h).
#include "../../support/xvfb_support.h"
namespace xvfb_test = cantobox_test;
