/*
 * Holds the sinks that are there now in a map by server index, and the numbered names in a list
 * that only grows, a name's place in it being its device number. A lookup goes from number to name
 * to present sink, so a sink's index may change without touching its number. Number is the one way
 * into that list, and passes over a name already in it.
 */
#include "sink_cache.h"

#include <algorithm>

void SinkCache::Update(uint32_t index, const Sink& sink)
{
    sinks_[index] = sink;
    // During the listing the numbers wait for its end, so that they follow
    // the server's order rather than the order of the answers.
    if (listed_)
        Number(sink.name);
}

void SinkCache::Remove(uint32_t index)
{
    sinks_.erase(index);
}

void SinkCache::ListingDone()
{
    listed_ = true;
    // The map walks by ascending index: if sink 7 answers before sink 3, sink 3 still gets the
    // lower number.
    for (const auto& [index, sink] : sinks_)
        Number(sink.name);
}

void SinkCache::SetDefault(const std::string& sinkName)
{
    defaultSink_ = sinkName;
    defaultKnown_ = true;
}

void SinkCache::Forget()
{
    sinks_.clear();
    defaultSink_.clear();
    listed_ = false;
    defaultKnown_ = false;
}

void SinkCache::Number(const std::string& sinkName)
{
    if (std::find(numbered_.begin(), numbered_.end(), sinkName) == numbered_.end())
        numbered_.push_back(sinkName);
}

const Sink* SinkCache::Present(const std::string& sinkName) const
{
    for (const auto& [index, sink] : sinks_) {
        if (sink.name == sinkName)
            return &sink;
    }
    return nullptr;
}

const Sink* SinkCache::Resolve(uint32_t deviceId) const
{
    if (deviceId == WAVE_MAPPER)
        return Present(defaultSink_);
    if (deviceId >= numbered_.size())
        return nullptr;
    return Present(numbered_[deviceId]);
}

std::string SinkCache::Absence(uint32_t deviceId) const
{
    if (deviceId == WAVE_MAPPER)
        return defaultSink_.empty() ? "the server names no default sink"
                                    : "the default sink \"" + defaultSink_ + "\" is not there";
    if (deviceId >= numbered_.size())
        return "no sink has had this number; " + std::to_string(numbered_.size()) + " have been numbered";
    return "its sink \"" + numbered_[deviceId] + "\" is gone";
}

uint32_t SinkCache::DeviceCount() const
{
    // With numbers 0 to 2 given, losing only sink 1 still gives 3, while losing only sink 2 gives
    // 2.
    for (size_t device = numbered_.size(); device > 0; --device) {
        if (Present(numbered_[device - 1]))
            return static_cast<uint32_t>(device);
    }
    return 0;
}
