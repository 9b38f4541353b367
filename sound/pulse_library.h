#pragma once

// PulseAudio's client library, loaded when the layer is first used rather
// than when the program starts: a program's start need not wait for it and
// the dozen libraries it brings along before the window is made, and on a
// machine without it the layer finds no sound server.
//
// The functions the layer uses are reached through one table, under names
// of our own, filled when the library is loaded; the library keeps its
// symbols to itself (RTLD_LOCAL), and nothing of ours takes one of its names.
//
// The window's first question for its devices loads it. Without it
// (PulseConnection::Refusal) no device is listed and waveOutOpen answers
// MMSYSERR_NODRIVER, "No sound server is running"; the loader's words are
// kept (PulseLibraryError).
//
// Loaded once per process, by whichever thread first asks; any thread.

#include "pulse_functions.h"

#include <pulse/pulseaudio.h>

#include <string>

struct PulseFunctions {
#define KORMEL_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
    KORMEL_PULSE_FUNCTIONS(KORMEL_PULSE_MEMBER)
#undef KORMEL_PULSE_MEMBER
};

// The library's functions, every one of them found; null when the library
// cannot be loaded or lacks one of them, which the layer takes for no sound
// server. Loaded on the first call, once per process; any thread.
const PulseFunctions* LoadPulseLibrary();

// Why the library cannot be used, in the loader's words (dlerror()): it is
// not found or does not load, or it lacks the first of the functions that it
// is missing. Empty when it is usable. Any thread.
const std::string& PulseLibraryError();

// The loaded library's functions, for code that runs only once
// LoadPulseLibrary has found them (the server's main loop exists only then).
inline const PulseFunctions& Pulse()
{
    return *LoadPulseLibrary();
}
