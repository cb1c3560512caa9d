// The audio fixtures are built once into cantobox_testsupport
// (tests/support/audio_fixtures.cpp); test lists that still name this file
// compile nothing from it.
