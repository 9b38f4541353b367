#pragma once

// The functions of PulseAudio's client library that the layer calls, each
// without its "pa_", as one list (X is a macro that takes a name): the
// layer's table of them (pulse_library.h) and the tests' stand-in libraries
// are both made from it.
//
// A list of names, with no call of its own: the callers say on which thread
// (pulse_connection.h).

#define KORMEL_PULSE_FUNCTIONS(X)     \
    X(bytes_to_usec)                  \
    X(channel_map_init_extend)        \
    X(channel_map_init_stereo)        \
    X(context_connect)                \
    X(context_disconnect)             \
    X(context_errno)                  \
    X(context_get_server_info)        \
    X(context_get_sink_info_by_index) \
    X(context_get_sink_info_list)     \
    X(context_get_state)              \
    X(context_new_with_proplist)      \
    X(context_rttime_new)             \
    X(context_set_state_callback)     \
    X(context_set_subscribe_callback) \
    X(context_subscribe)              \
    X(context_unref)                  \
    X(frame_size)                     \
    X(operation_cancel)               \
    X(operation_unref)                \
    X(proplist_free)                  \
    X(proplist_new)                   \
    X(proplist_sets)                  \
    X(rtclock_now)                    \
    X(sample_spec_valid)              \
    X(stream_begin_write)             \
    X(stream_cancel_write)            \
    X(stream_connect_playback)        \
    X(stream_cork)                    \
    X(stream_disconnect)              \
    X(stream_drain)                   \
    X(stream_flush)                   \
    X(stream_get_buffer_attr)         \
    X(stream_get_context)             \
    X(stream_get_device_index)        \
    X(stream_get_state)               \
    X(stream_new_with_proplist)       \
    X(stream_set_state_callback)      \
    X(stream_set_underflow_callback)  \
    X(stream_set_write_callback)      \
    X(stream_unref)                   \
    X(stream_write)                   \
    X(strerror)                       \
    X(threaded_mainloop_free)         \
    X(threaded_mainloop_get_api)      \
    X(threaded_mainloop_in_thread)    \
    X(threaded_mainloop_lock)         \
    X(threaded_mainloop_new)          \
    X(threaded_mainloop_set_name)     \
    X(threaded_mainloop_signal)       \
    X(threaded_mainloop_start)        \
    X(threaded_mainloop_stop)         \
    X(threaded_mainloop_unlock)       \
    X(threaded_mainloop_wait)         \
    X(usec_to_bytes)
