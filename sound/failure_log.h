#pragma once

// Why a sound failed, for whoever helps the user find out. The user sees the
// system's own message ("No sound server is running"); behind it, one line
// on standard error names what was asked (open a device, write, flush,
// connect, load a file), of which sink or file, and the cause in the words
// of whatever refused: libpulse's error text, a stream's or connection's
// state, the loader's dlerror(), a file's errno text.
//
// A cause is made where the failure is found, as a Failure
// (PulseConnection::Connect, PulseDevice::Open, PulseDevice::Health,
// SinkCache::Absence, PulseConnection::Refusal), in libpulse's words
// (pulse_causes.h). The line is written by the call that the user's request
// went through: Told in the wave-out calls that open, describe and count
// devices; PulseDevice::Tell for a prepare, a write, a flush and a sound the
// server cut short; LoadWave for a file, with the system's errno text; and
// the window's desktop layer (category "kormel.app") for the program's
// folder. The balance (waveOutSetVolume, set on every move) tells nothing.
//
// The lines go through Qt's logging category "kormel.sound", whose debug
// lines are off unless QT_LOGGING_RULES turns them on
// ("kormel.*.debug=true"): by default nothing is written. Nothing is written
// for a sound that plays, only one line each time a failure reaches the user
// as a message, as a warning that stays silent or is cut short, or as a list
// of sound cards left empty. Any thread.

#include "mm_types.h"

#include <string>

// A step of the sound layer that did not succeed: the code its caller gets,
// and the cause in words. A check of the caller's own arguments (a handle
// that names nothing, an unprepared header) gives a code and no cause: it is
// the program's own doing and tells nothing of the machine.
struct Failure {
    MMRESULT code = MMSYSERR_NOERROR;
    std::string cause;

    explicit operator bool() const { return code != MMSYSERR_NOERROR; }
};

// Writes "<ask>: <cause>" when the category's lines are on, e.g.
// "open device 1: connect to the sound server: Access denied (context FAILED)".
void LogFailure(const std::string& ask, const std::string& cause);

// The failure's code, after its line when it has a cause.
MMRESULT Told(const std::string& ask, const Failure& failure);

// The system's text for an errno value, as strerror gives it.
std::string ErrnoText(int error);
