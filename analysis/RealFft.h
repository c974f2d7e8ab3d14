#pragma once
// The discrete Fourier transform of real segments of any length, for the
// spectral analysis: X[k] = sum over j of x[j] exp(-2 pi i j k / n), without
// scaling, for k = 0 to n / 2 (the other half mirrors it). Mixed-radix
// transforms of the length itself; a length with a large prime factor goes
// through Bluestein's chirp transform, which costs a few transforms of a power
// of two instead of time proportional to n times that prime. Real transforms of
// a power of two (the analysis's segments) take a radix-4 transform of our own
// over separate real and imaginary arrays, laid out so that the compiler
// vectorises every stage (with AVX2 where the processor has it, chosen at run
// time); it is several times faster than the mixed-radix library there.
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace quiver {

// A complex transform of one length, forward (exp(-2 pi i j k / n)).
class ComplexFft {
public:
    explicit ComplexFft(std::size_t n);
    ~ComplexFft();
    ComplexFft(const ComplexFft&) = delete;
    ComplexFft& operator=(const ComplexFft&) = delete;

    std::size_t size() const { return n_; }
    // Transforms n values from `in` to `out` (distinct arrays of n values).
    void Forward(const std::complex<double>* in, std::complex<double>* out);

    // The largest prime factor a length may have for the mixed-radix transform.
    static constexpr std::size_t kMaxDirectFactor = 97;
    // Whether a length goes through the chirp transform.
    static bool UsesChirp(std::size_t n);

private:
    struct Impl;
    std::size_t n_;
    std::unique_ptr<Impl> impl_;
};

// The complex transform of a power of two on separate real and imaginary
// arrays: Stockham's radix-4 stages (a radix-2 stage last for odd powers), so
// every stage reads and writes whole runs of values and no reordering pass is
// needed. Twiddles are computed once, with exactly reduced angles.
class SplitRadix4Fft {
public:
    // n a power of two from 1.
    explicit SplitRadix4Fft(std::size_t n);
    std::size_t size() const { return n_; }
    // Transforms (re, im) in place; `scratchRe` and `scratchIm` hold n values
    // each and are overwritten.
    void Forward(double* re, double* im, double* scratchRe, double* scratchIm) const;

private:
    std::size_t n_;
    // Per radix-4 stage, w^p, w^2p and w^3p for p < length / 4, w =
    // exp(-2 pi i / length), one after the other.
    std::vector<double> twiddleRe_;
    std::vector<double> twiddleIm_;
};

class RealFft {
public:
    // n from 1.
    explicit RealFft(std::size_t n);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return n_; }
    std::size_t bins() const { return n_ / 2 + 1; }
    // Transforms the n values at `in` into the n / 2 + 1 bins at `out`.
    void Forward(const double* in, std::complex<double>* out);

private:
    std::size_t n_;
    // Even n: the transform of n / 2 complex points x[2j] + i x[2j+1], then the
    // split of the two interleaved halves; odd n: the complex transform of n.
    ComplexFft complex_;
    std::vector<std::complex<double>> packed_;
    std::vector<std::complex<double>> spectrum_;
    std::vector<std::complex<double>> twiddles_; // exp(-i pi k / (n / 2)), k < n / 2
    // n a power of two from 4: the half-length transform on split arrays.
    std::unique_ptr<SplitRadix4Fft> split_;
    std::vector<double> splitWork_; // 4 x n / 2: real, imaginary and two scratch
    std::vector<double> twiddleRe_;
    std::vector<double> twiddleIm_;
};

} // namespace quiver
