#pragma once

// Owners of the client library's handles that the layer keeps or hands on:
// requests (pa_operation) and property lists.
//
// Where the library may be called: with the connection's lock held, or on the
// server's thread.

#include "pulse_library.h"

#include <memory>

struct OperationUnref {
    void operator()(pa_operation* operation) const { Pulse().operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

struct ProplistFree {
    void operator()(pa_proplist* list) const { Pulse().proplist_free(list); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistFree>;

// A request whose answer nobody waits for.
inline void FireAndForget(pa_operation* operation)
{
    if (operation)
        Pulse().operation_unref(operation);
}

// Drops a pending request so that its callback never comes.
inline void Cancel(Operation& operation)
{
    if (operation) {
        Pulse().operation_cancel(operation.get());
        operation.reset();
    }
}
