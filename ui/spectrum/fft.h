// A small in-place radix-2 complex FFT with precomputed tables, the one the waterfall draws
// with. Its exact single-precision output is what the picture shows, so it stays this plain
// decimation-in-frequency form rather than a library's.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace kavrik::spectrum {

class Fft {
public:
    // Prepares an N-point transform. A size that is not a power of two (2 or more) is refused
    // with "Create failed - Not an order of 2" on standard output and leaves Valid() false;
    // Transform then does nothing.
    explicit Fft(int size);

    bool Valid() const { return size_ > 0; }
    int Size() const { return size_; }

    // X[k] = sum over n of x[n] * exp(-j 2 pi k n / N), in place, natural order on output.
    // data must hold Size() values; a span of another length is left alone.
    void Transform(std::span<std::complex<float>> data) const;

private:
    int size_ = 0;
    int log2Size_ = 0;
    int halfSize_ = 0;
    std::vector<float> cosTable_;            // cos(2 pi i / N), i = 0..N-1
    std::vector<float> sinTable_;            // sin(2 pi i / N)
    std::vector<std::uint32_t> bitReverse_;  // i with its log2 N bits reversed
};

}  // namespace kavrik::spectrum
