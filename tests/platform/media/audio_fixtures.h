// The old place of the audio fixtures (tests/support/audio_fixtures.h).
#include "../../support/audio_fixtures.h"
