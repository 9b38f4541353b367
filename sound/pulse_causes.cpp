/*
 * Puts libpulse's failures into words by reading its error number and states at the moment of the
 * call. Both cause functions join their parts in WithStates, which leaves the error out when it is
 * PA_OK. The objects are read live, so a caller must ask before it drops the connection or the
 * stream.
 */
#include "pulse_causes.h"

namespace {

const char* ContextStateName(pa_context_state_t state)
{
    switch (state) {
    case PA_CONTEXT_UNCONNECTED:
        return "UNCONNECTED";
    case PA_CONTEXT_CONNECTING:
        return "CONNECTING";
    case PA_CONTEXT_AUTHORIZING:
        return "AUTHORIZING";
    case PA_CONTEXT_SETTING_NAME:
        return "SETTING_NAME";
    case PA_CONTEXT_READY:
        return "READY";
    case PA_CONTEXT_FAILED:
        return "FAILED";
    case PA_CONTEXT_TERMINATED:
        return "TERMINATED";
    }
    // Reached by a state that none of the cases names, so the text stays usable with a libpulse
    // that knows more states.
    return "unknown";
}

const char* StreamStateName(pa_stream_state_t state)
{
    switch (state) {
    case PA_STREAM_UNCONNECTED:
        return "UNCONNECTED";
    case PA_STREAM_CREATING:
        return "CREATING";
    case PA_STREAM_READY:
        return "READY";
    case PA_STREAM_FAILED:
        return "FAILED";
    case PA_STREAM_TERMINATED:
        return "TERMINATED";
    }
    return "unknown";
}

// The error's text before the states, or the states alone where the
// connection holds no error.
std::string WithStates(int error, const std::string& states)
{
    if (error == PA_OK)
        return states;
    return PulseErrorText(error) + " (" + states + ")";
}

}  // namespace

std::string PulseErrorText(int error)
{
    const char* text = Pulse().strerror(error);
    // A null text falls back to the number, so 99 without a text gives "error 99".
    return text ? text : "error " + std::to_string(error);
}

std::string ContextStateText(pa_context* context)
{
    return std::string("context ") + ContextStateName(Pulse().context_get_state(context));
}

std::string ContextCause(pa_context* context)
{
    return WithStates(Pulse().context_errno(context), ContextStateText(context));
}

std::string StreamCause(pa_stream* stream)
{
    // libpulse keeps the error number on the connection, not on the stream, so it may stem from
    // another stream's operation.
    pa_context* const context = Pulse().stream_get_context(stream);
    return WithStates(Pulse().context_errno(context), std::string("stream ") +
                                                          StreamStateName(Pulse().stream_get_state(stream)) + ", " +
                                                          ContextStateText(context));
}
