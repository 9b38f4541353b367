/*
 * Drives the connection as a chain of callbacks on the server's thread, while a caller waits in
 * Connect. StartConnecting makes the context; once that is READY, OnContextState subscribes to
 * changes and asks for the sinks and the default sink, and the answers fill cache_ until Ready
 * holds. Later sink events take the same way through UpdateSink. Each answer compares its context
 * with context_, so one from a dropped connection changes nothing. Callers ask Refusal first,
 * because Lock needs a loop that runs.
 */
#include "pulse_connection.h"

#include "product.h"
#include "pulse_causes.h"
#include "pulse_owners.h"

PulseConnection::PulseConnection(NumberedReport numbered, SinkGoneReport sinkGone)
    : numbered_(numbered), sinkGone_(sinkGone)
{
    // A constructor that stops early leaves loop_ null, which Refusal turns into a failure and the
    // destructor takes as nothing to undo.
    if (!LoadPulseLibrary())
        return;
    loop_ = Pulse().threaded_mainloop_new();
    if (!loop_)
        return;
    Pulse().threaded_mainloop_set_name(loop_, "kormel-sound");
    if (Pulse().threaded_mainloop_start(loop_) < 0) {
        Pulse().threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseConnection::~PulseConnection()
{
    if (!loop_)
        return;
    {
        // The block ends the lock before the loop is stopped: stopping waits for the server's
        // thread to finish, and that thread needs the lock to do so.
        Lock lock(*this);
        if (context_)
            DropContext();
    }
    Pulse().threaded_mainloop_stop(loop_);
    Pulse().threaded_mainloop_free(loop_);
}

Failure PulseConnection::Refusal() const
{
    if (!LoadPulseLibrary())
        return {MMSYSERR_NODRIVER, "libpulse cannot be used: " + PulseLibraryError()};
    if (!loop_)
        return {MMSYSERR_NODRIVER, "libpulse's main loop did not start"};
    if (Pulse().threaded_mainloop_in_thread(loop_))
        return {MMSYSERR_ERROR, "called on the sound server's thread"};
    return {};
}

PulseConnection::Lock::Lock(PulseConnection& connection) : loop_(connection.loop_)
{
    Pulse().threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    Pulse().threaded_mainloop_unlock(loop_);
}

bool PulseConnection::Ready() const
{
    // A READY context is not enough: until the cache is complete a device number could not be
    // resolved, so that stage still counts as Connecting.
    return context_ && Pulse().context_get_state(context_) == PA_CONTEXT_READY && cache_.Complete();
}

bool PulseConnection::Connecting() const
{
    return context_ && PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context_)) && !Ready();
}

Failure PulseConnection::Connect(pa_usec_t deadline)
{
    // A libpulse context that has failed or ended never becomes good again, so a new one has to be
    // made.
    if (context_ && !PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context_)))
        DropContext();
    // A context still under way from an earlier call that ran out of time is kept, and this call
    // goes on waiting for it.
    if (!context_) {
        if (Failure failed = StartConnecting())
            return failed;
    }
    // Failure ends the wait as well, so a refused connection is reported at once and not at the
    // deadline.
    const bool settled = Wait(context_, deadline, [this] {
        return Ready() || !PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context_));
    });
    if (Ready())
        return {};
    // The context is not dropped here: it goes on connecting on the server's thread, and the next
    // Connect may find it ready.
    if (!settled) {
        const bool listing = Pulse().context_get_state(context_) == PA_CONTEXT_READY;
        return {MMSYSERR_NOTANSWERING, "connect to the sound server: no answer in time (" +
                                           ContextStateText(context_) +
                                           (listing ? ", its sinks not all listed)" : ")")};
    }
    // The cause is read before the drop, which releases the context it is read from.
    Failure failed = Unconnected();
    DropContext();
    return failed;
}

// Why the connection failed. A server that answered and would not let the
// program in is told apart from one that is not there; what the library
// does not tell apart (a server gone in the middle of the greeting, a
// protocol it does not speak) counts as none.
Failure PulseConnection::Unconnected() const
{
    const int error = Pulse().context_errno(context_);
    const bool refused = error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY;
    return {refused ? MMSYSERR_SERVERREFUSED : MMSYSERR_NODRIVER,
            "connect to the sound server: " + ContextCause(context_)};
}

Failure PulseConnection::StartConnecting()
{
    // The context takes its own copy of the properties, so this list may be freed on return.
    Proplist properties(Pulse().proplist_new());
    Pulse().proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, Product::kTitle);
    Pulse().proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, Product::kIconName);
    context_ = Pulse().context_new_with_proplist(Pulse().threaded_mainloop_get_api(loop_), Product::kTitle,
                                                 properties.get());
    if (!context_)
        return {MMSYSERR_NOMEM, "connect to the sound server: libpulse made no context"};
    // Set before the connect call, which can already change the state and call back; context_ is
    // assigned by then, so OnContextState recognises it.
    Pulse().context_set_state_callback(
        context_, [](pa_context* context, void* self) { static_cast<PulseConnection*>(self)->OnContextState(context); },
        this);
    // No autospawn: a missing server is reported, not started behind the
    // user's back. A missing socket fails here at once.
    if (Pulse().context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        Failure failed = Unconnected();
        DropContext();
        return failed;
    }
    return {};
}

void PulseConnection::Disconnect()
{
    if (context_)
        DropContext();
}

void PulseConnection::DropContext()
{
    // The callbacks go first because disconnecting itself changes the state to TERMINATED and
    // would otherwise call OnContextState in the middle of the drop.
    Pulse().context_set_state_callback(context_, nullptr, nullptr);
    Pulse().context_set_subscribe_callback(context_, nullptr, nullptr);
    Pulse().context_disconnect(context_);
    Pulse().context_unref(context_);
    context_ = nullptr;
    cache_.Forget();
}

// Server's thread.
void PulseConnection::OnContextState(pa_context* context)
{
    if (context != context_)
        return;
    const pa_context_state_t state = Pulse().context_get_state(context);
    // What the cache knew of the server holds only for the connection it
    // came on.
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
        cache_.Forget();
    if (state == PA_CONTEXT_READY) {
        // Subscribe first, so that no change after the listing is missed.
        Pulse().context_set_subscribe_callback(
            context,
            [](pa_context* c, pa_subscription_event_type_t event, uint32_t index, void* self) {
                static_cast<PulseConnection*>(self)->OnSubscription(c, event, index);
            },
            this);
        FireAndForget(Pulse().context_subscribe(
            context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr));
        // The callback comes once for each sink with `end` 0, then a last time with `end` nonzero
        // and no sink, so `info` may be read only while `end` is 0.
        FireAndForget(Pulse().context_get_sink_info_list(
            context,
            [](pa_context* c, const pa_sink_info* info, int end, void* data) {
                auto* self = static_cast<PulseConnection*>(data);
                if (c != self->context_)
                    return;
                if (end)
                    self->ListingDone();
                else
                    self->UpdateSink(*info);
                self->Signal();
            },
            this));
        RequestServerInfo(context);
    }
    Signal();
}

// Server's thread: the default sink, now and after every change.
void PulseConnection::RequestServerInfo(pa_context* context)
{
    FireAndForget(Pulse().context_get_server_info(
        context,
        [](pa_context* c, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseConnection*>(data);
            if (c != self->context_)
                return;
            // `info` is null when the query failed, so it is tested before its name is read.
            self->cache_.SetDefault(info && info->default_sink_name ? info->default_sink_name : "");
            self->Signal();
        },
        this));
}

// Server's thread: keeps the sink cache and the default sink up to date.
void PulseConnection::OnSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index)
{
    if (context != context_)
        return;
    // One value packs what changed and how. A removed sink is 0x20: the facility bits give 0, a
    // sink, and the type bits 0x20, a removal. A changed server is 0x17: facility 7, type 0x10.
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        // The server can no longer describe a removed sink, so its index alone is used. The cache
        // drops it before the report, whose receiver then finds the cache up to date.
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
            cache_.Remove(index);
            if (sinkGone_)
                sinkGone_(index);
            return;
        }
        // New and changed sinks are both asked for afresh, since the event carries only an index.
        FireAndForget(Pulse().context_get_sink_info_by_index(
            context, index,
            [](pa_context* c, const pa_sink_info* info, int end, void* data) {
                auto* self = static_cast<PulseConnection*>(data);
                // `end` is nonzero on the closing call, and also when the sink has gone before the
                // query was answered; neither brings a sink to store.
                if (c == self->context_ && !end)
                    self->UpdateSink(*info);
            },
            this));
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        RequestServerInfo(context);
    }
}

void PulseConnection::UpdateSink(const pa_sink_info& info)
{
    Sink sink;
    sink.name = info.name ? info.name : "";
    // A missing or empty description is replaced by the name, which therefore has to be set first.
    sink.description = info.description && *info.description ? info.description : sink.name;
    sink.channels = info.channel_map.channels;
    // Counted before the update, as an update may give a device number or merely refresh a sink
    // that has one.
    const uint32_t givenBefore = cache_.NumbersGiven();
    cache_.Update(info.index, sink);
    ReportNumbers(givenBefore);
}

void PulseConnection::ListingDone()
{
    const uint32_t givenBefore = cache_.NumbersGiven();
    cache_.ListingDone();
    ReportNumbers(givenBefore);
}

// Server's thread: tells of the device numbers given since `givenBefore`.
void PulseConnection::ReportNumbers(uint32_t givenBefore)
{
    // Numbers start at 0, so the last one is the count less one: a count that grows from 2 to 5
    // makes a single report, with 4. An unchanged count reports nothing, so the subtraction never
    // starts from 0.
    if (cache_.NumbersGiven() > givenBefore && numbered_)
        numbered_(cache_.NumbersGiven() - 1);
}
