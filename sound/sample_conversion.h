#pragma once

// A sound's samples as the layer hands them to the sound server: whatever
// the sound's own coding, 32-bit float in the machine's byte order, each
// channel multiplied by a gain of its own. The device's left and right levels
// are applied here, to the samples themselves, and not as the stream's
// volume: that one stays the user's to set in a mixer, and a session manager
// (PipeWire's WirePlumber) saves it and puts it back on the program's next
// streams. Pure arithmetic: neither the server nor its library is needed.
//
// ConvertFrames is where the pan is applied: PulseDevice::Feed
// (pulse_device.h) converts every piece it hands the server here, at gains
// that come from the device's levels (GainsFor, stream_format.h). SetBalance
// (global_module.h) makes the levels from the balance; waveOutSetVolume keeps
// them per sink and hands them to the devices open there
// (PulseDevice::ApplyLevels). Neither the stream's volume nor the sink's is
// ever set.
//
// Any thread: the server's thread converts each piece of a playing sound
// here.

#include <cstddef>
#include <cstdint>
#include <span>

// Integers by their container: a sample of fewer bits sits in its top ones,
// the spare low bits zero, and plays as the container.
enum class SampleCoding { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64, ALaw, MuLaw };

// How a sound's frames are laid out.
struct SampleLayout {
    SampleCoding coding = SampleCoding::Signed16;
    unsigned channels = 0;      // the sound's own
    bool monoAsStereo = false;  // its one channel goes out on two

    // Bytes of one of the sound's frames.
    size_t FrameBytes() const;
    // Floats of one frame as it goes out.
    unsigned OutputChannels() const { return monoAsStereo ? 2 : channels; }
};

// Turns `frames` whole frames of the sound's little-endian bytes at `source`
// (at any alignment) into OutputChannels() floats a frame at `out`, full
// scale being -1 to 1, output channel c multiplied by gains[c]. `gains`
// holds at least OutputChannels() entries.
void ConvertFrames(const SampleLayout& layout, const void* source, size_t frames, std::span<const float> gains,
                   float* out);
