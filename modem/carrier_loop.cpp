/*
 * Rotates samples by a running phase that advances by the frequency each sample, and moves both
 * phase and frequency by each symbol's phase error. Correct resumes from where it stopped; Reset
 * restarts at sample 0.
 */
#include "modem/carrier_loop.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace kavrik::modem {

void CarrierLoop::Reset() {
    phase_ = 0.0f;
    frequency_ = 0.0f;
    corrected_ = 0;
}

void CarrierLoop::Correct(const Cf* source, Cf* destination, int upTo) {
    constexpr float kPi = std::numbers::pi_v<float>;
    for (; corrected_ < upTo; ++corrected_) {
        const Cf z = source[static_cast<std::size_t>(corrected_)];
        const float c = std::cos(phase_), s = std::sin(phase_);
        // Multiplies by e^(-i·phase).
        destination[static_cast<std::size_t>(corrected_)] = {z.re * c + z.im * s, z.im * c - z.re * s};
        phase_ += frequency_;
        if (phase_ > kPi) phase_ -= 2.0f * kPi;
        if (phase_ < -kPi) phase_ += 2.0f * kPi;
    }
}

void CarrierLoop::Steer(Cf y, Cf reference) {
    const Cf p = y * Conj(reference);
    const float error = std::atan2(p.im, p.re);
    phase_ += gain_ * error;
    // With gain 0.1, one radian of error moves the frequency by 0.0025.
    frequency_ += 0.25f * gain_ * gain_ * error;
}

}  // namespace kavrik::modem
