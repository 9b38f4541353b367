#pragma once

// What libpulse says of a failure, in words for the line behind a message
// (failure_log.h): its error text for the last error of a connection, and
// the states of the connection and of a stream, by the library's names.
// With the connection's lock held, or on the server's thread.

#include "pulse_library.h"

#include <string>

// libpulse's text for an error code (pa_strerror): "Access denied".
std::string PulseErrorText(int error);

// The connection's last error and its state: "Access denied (context FAILED)";
// the state alone while it holds no error.
std::string ContextCause(pa_context* context);

// The last error of the stream's connection and both states:
// "Entity killed (stream FAILED, context READY)"; the states alone while the
// connection holds no error.
std::string StreamCause(pa_stream* stream);

// The connection's state alone: "context CONNECTING".
std::string ContextStateText(pa_context* context);
