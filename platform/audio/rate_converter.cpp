/*
 * Wraps one libsamplerate state for a mono stream at a fixed ratio of target rate to source rate.
 * Process in the header calls Step again and again through the single 4096-float output buffer,
 * and stops when a call neither consumes input nor produces output.
 */
#include "platform/audio/rate_converter.h"

#include <samplerate.h>

#include <stdexcept>
#include <string>

namespace kavrik::platform {

RateConverter::RateConverter(double sourceRate, double targetRate, ConversionQuality quality)
    : ratio_(targetRate / sourceRate), output_(4096) {
    int error = 0;
    const int type = quality == ConversionQuality::Best ? SRC_SINC_BEST_QUALITY : SRC_SINC_MEDIUM_QUALITY;
    // The ratio is target over source, so 48000 to 7200 gives 0.15. A zero, negative or NaN source
    // rate is refused before libsamplerate checks the ratio.
    if (!(sourceRate > 0) || src_is_valid_ratio(ratio_) == 0) throw std::runtime_error("unsupported sample rate");
    state_ = src_new(type, 1, &error);
    if (state_ == nullptr) throw std::runtime_error(std::string("resampler: ") + src_strerror(error));
}

RateConverter::~RateConverter() {
    if (state_ != nullptr) src_delete(state_);
}

std::span<const float> RateConverter::Step(std::span<const float> input, bool last, std::size_t& used) {
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = output_.data();
    data.output_frames = static_cast<long>(output_.size());
    data.end_of_input = last ? 1 : 0;
    data.src_ratio = ratio_;
    if (src_process(state_, &data) != 0) return {};
    used += static_cast<std::size_t>(data.input_frames_used);
    return {output_.data(), static_cast<std::size_t>(data.output_frames_gen)};
}

}  // namespace kavrik::platform
