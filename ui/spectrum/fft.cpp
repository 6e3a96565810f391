/*
 * Computes an in-place radix-2 decimation-in-frequency FFT. The constructor fills the twiddle and
 * bit-reversal tables once for the size. Transform runs the butterfly stages, then reorders the
 * output from bit-reversed to natural order; it leaves a wrongly sized span, or any span given to
 * an invalid transform, untouched.
 */
#include "ui/spectrum/fft.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace kavrik::spectrum {

Fft::Fft(int size) {
    // A power of two has one bit set, so size & (size - 1) is zero; for 12, 12 & 11 = 8, so 12 is
    // refused.
    if (size < 2 || (size & (size - 1)) != 0) {
        std::printf("Create failed - Not an order of 2\n");
        std::fflush(stdout);
        return;
    }
    size_ = size;
    halfSize_ = size / 2;
    while ((1 << log2Size_) < size) ++log2Size_;

    cosTable_.resize(static_cast<std::size_t>(size));
    sinTable_.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / size;
        cosTable_[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(angle));
        sinTable_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(angle));
    }

    bitReverse_.resize(static_cast<std::size_t>(size));
    // Each index with its bits mirrored, e.g. for N = 128 (7 bits) index 1 maps to 64.
    for (int i = 0; i < size; ++i) {
        std::uint32_t r = 0;
        for (int b = 0; b < log2Size_; ++b)
            if (i & (1 << b)) r |= 1u << (log2Size_ - 1 - b);
        bitReverse_[static_cast<std::size_t>(i)] = r;
    }
}

void Fft::Transform(std::span<std::complex<float>> data) const {
    if (!Valid() || data.size() != static_cast<std::size_t>(size_)) return;

    // Butterflies from the widest span down; the twiddle step doubles at each stage.
    int step = 1;
    for (int span = halfSize_; span >= 1; span /= 2, step *= 2) {
        for (int group = 0; group < size_; group += 2 * span) {
            for (int j = 0; j < span; ++j) {
                const std::size_t top = static_cast<std::size_t>(group + j);
                const std::size_t bottom = top + static_cast<std::size_t>(span);
                const float ar = data[top].real(), ai = data[top].imag();
                const float br = data[bottom].real(), bi = data[bottom].imag();
                const float dr = ar - br, di = ai - bi;
                // k = j * step stays below N/2, e.g. N = 8 gives spans 4, 2, 1 with steps 1, 2, 4
                // and k at most 3, so only the tables' first half is read.
                const std::size_t k = static_cast<std::size_t>(j * step);
                const float c = cosTable_[k], s = sinTable_[k];
                data[top] = {ar + br, ai + bi};
                // (dr + j di) * (c - j s)
                data[bottom] = {dr * c + di * s, di * c - dr * s};
            }
        }
    }

    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t r = bitReverse_[i];
        // Swapping only when i < r exchanges each pair once; a second swap would undo it.
        if (i < r) std::swap(data[i], data[r]);
    }
}

}  // namespace kavrik::spectrum
