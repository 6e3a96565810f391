// Wideband input: blocks of complex float samples from a file, standard input or an SDR, with
// the count of samples the source knows it lost (device overflows) so that the channels keep
// their time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "modem/complex_sample.h"

namespace kavrik::iq {

using modem::Cf;

struct IqRead {
    std::size_t count = 0;   // samples written to the front of the buffer
    std::uint64_t lost = 0;  // samples lost just before them
    bool ended = false;      // no more samples will come (Error() says why when not a plain end)
};

class IqSource {
public:
    virtual ~IqSource() = default;
    // Samples per second, as the source runs (for a device: as read back from it).
    virtual double SampleRate() const = 0;
    // Waits for the next samples and writes up to out.size() of them.
    virtual IqRead Read(std::span<Cf> out) = 0;
    // Why the samples ended early (a damaged file, a device given up); empty otherwise.
    virtual const std::string& Error() const = 0;
    // Seconds of samples in all, where known (a file); 0 for a stream or a device.
    virtual double DurationSeconds() const { return 0.0; }
};

}  // namespace kavrik::iq
