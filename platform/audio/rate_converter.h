// Sample-rate conversion of a mono float stream to 7200 samples/s (libsamplerate). Buffers are
// made once, so converting allocates nothing.
#pragma once

#include <memory>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace kavrik::platform {

enum class ConversionQuality { Fast, Best };

class RateConverter {
public:
    // Converts from `sourceRate` to `targetRate`; throws std::runtime_error when libsamplerate
    // refuses the ratio.
    RateConverter(double sourceRate, double targetRate, ConversionQuality quality);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Converts `input` and passes the output on in pieces; `last` flushes the filter.
    template <typename Sink>
    void Process(std::span<const float> input, bool last, Sink&& sink) {
        std::size_t used = 0;
        for (;;) {
            const std::size_t before = used;
            const std::span<const float> piece = Step(input.subspan(used), last, used);
            if (!piece.empty()) sink(piece);
            if (piece.empty() && used == before) break;  // all consumed and flushed (or refused)
        }
    }

private:
    // One libsamplerate call: consumes from `input` (adding to `used`), returns what came out.
    std::span<const float> Step(std::span<const float> input, bool last, std::size_t& used);

    SRC_STATE_tag* state_ = nullptr;
    double ratio_;
    std::vector<float> output_;
};

}  // namespace kavrik::platform
