// The old name of the headless test helpers (tests/support/headless_support.h).
#include "headless_support.h"
namespace controls_test = cantobox_test;
