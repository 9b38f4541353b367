// A stand-in for PulseAudio's client library, for the tests of a machine
// whose library cannot be used: every function that the layer calls, each
// ending the process at once, since the layer must call none of a library
// that lacks one of them. The build leaves one of them out of the exported
// symbols (pulse_stand_in.map). Nothing else of the program loads it.
#include "pulse_functions.h"

#include <cstdlib>

#define KORMEL_STAND_IN(name) \
    extern "C" void pa_##name() { std::abort(); }
KORMEL_PULSE_FUNCTIONS(KORMEL_STAND_IN)
#undef KORMEL_STAND_IN
