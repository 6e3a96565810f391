// Single-precision complex value as the signal chain uses it: (real, imaginary).
//
// A plain pair rather than std::complex<float>: the products below are the textbook
// four-multiply forms with no special handling of infinities, so the compiler can vectorise
// loops over arrays of them and every build computes bit-identical results.
#pragma once

namespace kavrik::modem {

struct Cf {
    float re = 0.0f;
    float im = 0.0f;
};

constexpr Cf operator+(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
constexpr Cf operator-(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
constexpr Cf operator*(Cf a, Cf b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
constexpr Cf operator*(float s, Cf a) { return {s * a.re, s * a.im}; }
constexpr Cf& operator+=(Cf& a, Cf b) {
    a.re += b.re;
    a.im += b.im;
    return a;
}
constexpr Cf Conj(Cf a) { return {a.re, -a.im}; }
constexpr float Norm(Cf a) { return a.re * a.re + a.im * a.im; }  // |a|^2
constexpr bool operator==(Cf a, Cf b) { return a.re == b.re && a.im == b.im; }

}  // namespace kavrik::modem
