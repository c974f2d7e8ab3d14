#include "analysis/RealFft.h"

#include <kissfft/kissfft.hh>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

namespace quiver {

namespace {

using Cpx = std::complex<double>;

std::size_t LargestPrimeFactor(std::size_t n) {
    std::size_t largest = 1;
    for (std::size_t p = 2; p * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? n : largest;
}

// exp(-i pi m / d), with m reduced first so the angle stays exact in doubles.
Cpx UnitRoot(std::uint64_t m, std::uint64_t d) {
    m %= 2 * d;
    return std::polar(1.0, -std::numbers::pi * static_cast<double>(m) / static_cast<double>(d));
}

bool IsPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// The kernels are built twice, for the baseline processor and with AVX2 and
// FMA, and the loader picks the one the processor runs. Other compilers build
// the baseline only.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define QUIVER_FFT_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QUIVER_FFT_KERNEL
#endif

// One radix-4 stage of Stockham's decimation in frequency for a length of 4 x q
// points repeated at stride s: from x[k + s (p + j q)] (j = 0..3) to
// y[k + s (4 p + j)], with the twiddles w^jp of the stage.
QUIVER_FFT_KERNEL
void Radix4Stage(std::size_t quarter, std::size_t s, const double* __restrict xr,
                 const double* __restrict xi, double* __restrict yr, double* __restrict yi,
                 const double* __restrict wr, const double* __restrict wi) {
    const std::size_t q = quarter;
    const double* w1r = wr;
    const double* w1i = wi;
    const double* w2r = wr + q;
    const double* w2i = wi + q;
    const double* w3r = wr + 2 * q;
    const double* w3i = wi + 2 * q;
    if (s == 1) {
        // The first stage: runs along p, the outputs of one p side by side.
        for (std::size_t p = 0; p < q; ++p) {
            const double ar = xr[p], ai = xi[p];
            const double br = xr[p + q], bi = xi[p + q];
            const double cr = xr[p + 2 * q], ci = xi[p + 2 * q];
            const double dr = xr[p + 3 * q], di = xi[p + 3 * q];
            const double apcR = ar + cr, apcI = ai + ci;
            const double amcR = ar - cr, amcI = ai - ci;
            const double bpdR = br + dr, bpdI = bi + di;
            // i (b - d)
            const double jbmdR = di - bi, jbmdI = br - dr;
            const double t1r = amcR - jbmdR, t1i = amcI - jbmdI;
            const double t2r = apcR - bpdR, t2i = apcI - bpdI;
            const double t3r = amcR + jbmdR, t3i = amcI + jbmdI;
            yr[4 * p] = apcR + bpdR;
            yi[4 * p] = apcI + bpdI;
            yr[4 * p + 1] = w1r[p] * t1r - w1i[p] * t1i;
            yi[4 * p + 1] = w1r[p] * t1i + w1i[p] * t1r;
            yr[4 * p + 2] = w2r[p] * t2r - w2i[p] * t2i;
            yi[4 * p + 2] = w2r[p] * t2i + w2i[p] * t2r;
            yr[4 * p + 3] = w3r[p] * t3r - w3i[p] * t3i;
            yi[4 * p + 3] = w3r[p] * t3i + w3i[p] * t3r;
        }
        return;
    }
    // Indices off the restricted arrays themselves (not pointers derived from
    // them), so that the compiler knows the runs do not overlap and vectorises
    // the loop over k.
    for (std::size_t p = 0; p < q; ++p) {
        const double c1r = w1r[p], c1i = w1i[p];
        const double c2r = w2r[p], c2i = w2i[p];
        const double c3r = w3r[p], c3i = w3i[p];
        const std::size_t a = s * p;
        const std::size_t b = s * (p + q);
        const std::size_t c = s * (p + 2 * q);
        const std::size_t d = s * (p + 3 * q);
        const std::size_t y0 = s * (4 * p);
        const std::size_t y1 = y0 + s;
        const std::size_t y2 = y1 + s;
        const std::size_t y3 = y2 + s;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
        for (std::size_t k = 0; k < s; ++k) {
            const double apcR = xr[a + k] + xr[c + k], apcI = xi[a + k] + xi[c + k];
            const double amcR = xr[a + k] - xr[c + k], amcI = xi[a + k] - xi[c + k];
            const double bpdR = xr[b + k] + xr[d + k], bpdI = xi[b + k] + xi[d + k];
            const double jbmdR = xi[d + k] - xi[b + k], jbmdI = xr[b + k] - xr[d + k];
            const double t1r = amcR - jbmdR, t1i = amcI - jbmdI;
            const double t2r = apcR - bpdR, t2i = apcI - bpdI;
            const double t3r = amcR + jbmdR, t3i = amcI + jbmdI;
            yr[y0 + k] = apcR + bpdR;
            yi[y0 + k] = apcI + bpdI;
            yr[y1 + k] = c1r * t1r - c1i * t1i;
            yi[y1 + k] = c1r * t1i + c1i * t1r;
            yr[y2 + k] = c2r * t2r - c2i * t2i;
            yi[y2 + k] = c2r * t2i + c2i * t2r;
            yr[y3 + k] = c3r * t3r - c3i * t3i;
            yi[y3 + k] = c3r * t3i + c3i * t3r;
        }
    }
}

// The last stage of an odd power of two: pairs at stride s, no twiddles.
QUIVER_FFT_KERNEL
void Radix2Stage(std::size_t s, const double* __restrict xr, const double* __restrict xi,
                 double* __restrict yr, double* __restrict yi) {
    for (std::size_t k = 0; k < s; ++k) {
        const double ar = xr[k], ai = xi[k];
        const double br = xr[k + s], bi = xi[k + s];
        yr[k] = ar + br;
        yi[k] = ai + bi;
        yr[k + s] = ar - br;
        yi[k + s] = ai - bi;
    }
}

// Even and odd points of a real segment as the real and imaginary parts of
// n / 2 complex points.
QUIVER_FFT_KERNEL
void Deinterleave(std::size_t h, const double* __restrict in, double* __restrict re,
                  double* __restrict im) {
    for (std::size_t j = 0; j < h; ++j) {
        re[j] = in[2 * j];
        im[j] = in[2 * j + 1];
    }
}

// The spectrum of the real segment from the transform Z of its packed points:
// X[k] = E[k] + exp(-i pi k / h) O[k], E and O from Z[k] and conj(Z[h - k]).
// `out` holds interleaved real and imaginary parts of bins 1 to h - 1.
QUIVER_FFT_KERNEL
void SplitHalves(std::size_t h, const double* __restrict zr, const double* __restrict zi,
                 const double* __restrict tr, const double* __restrict ti, double* __restrict out) {
    for (std::size_t k = 1; k < h; ++k) {
        const double ar = zr[k];
        const double ai = zi[k];
        const double br = zr[h - k];
        const double bi = -zi[h - k];
        const double er = 0.5 * (ar + br);
        const double ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi);
        const double oi = -0.5 * (ar - br);
        out[2 * k] = er + tr[k] * orr - ti[k] * oi;
        out[2 * k + 1] = ei + tr[k] * oi + ti[k] * orr;
    }
}

} // namespace

SplitRadix4Fft::SplitRadix4Fft(std::size_t n) : n_(n) {
    for (std::size_t length = n; length >= 4; length /= 4) {
        const std::size_t q = length / 4;
        const std::size_t at = twiddleRe_.size();
        twiddleRe_.resize(at + 3 * q);
        twiddleIm_.resize(at + 3 * q);
        for (std::size_t j = 1; j <= 3; ++j) {
            for (std::size_t p = 0; p < q; ++p) {
                // exp(-2 pi i j p / length) = exp(-i pi (2 j p) / length)
                const Cpx w = UnitRoot(2 * j * p, length);
                twiddleRe_[at + (j - 1) * q + p] = w.real();
                twiddleIm_[at + (j - 1) * q + p] = w.imag();
            }
        }
    }
}

void SplitRadix4Fft::Forward(double* re, double* im, double* scratchRe, double* scratchIm) const {
    double* xr = re;
    double* xi = im;
    double* yr = scratchRe;
    double* yi = scratchIm;
    std::size_t s = 1;
    std::size_t at = 0;
    std::size_t length = n_;
    for (; length >= 4; length /= 4) {
        const std::size_t q = length / 4;
        Radix4Stage(q, s, xr, xi, yr, yi, twiddleRe_.data() + at, twiddleIm_.data() + at);
        at += 3 * q;
        s *= 4;
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    if (length == 2) {
        Radix2Stage(s, xr, xi, yr, yi);
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    if (xr != re) {
        std::copy(xr, xr + n_, re);
        std::copy(xi, xi + n_, im);
    }
}

struct ComplexFft::Impl {
    // Mixed-radix transform of n.
    std::optional<kissfft<double>> direct;
    // Chirp transform: x[j] c[j] convolved with conj(c), c[j] = exp(-i pi j² / n),
    // through transforms of m >= 2n - 1 points (a power of two, so the split
    // radix-4 transform; the inverse as the conjugate of the forward transform
    // of the conjugate).
    std::optional<SplitRadix4Fft> split;
    std::vector<double> chirpRe; // c[j], j < n
    std::vector<double> chirpIm;
    std::vector<double> kernelRe; // transform of the conj(c) kernel, divided by m
    std::vector<double> kernelIm;
    std::vector<double> work; // 4 x m: real, imaginary, two scratch
};

bool ComplexFft::UsesChirp(std::size_t n) {
    return LargestPrimeFactor(n) > kMaxDirectFactor;
}

ComplexFft::ComplexFft(std::size_t n) : n_(n), impl_(std::make_unique<Impl>()) {
    if (!UsesChirp(n)) {
        impl_->direct.emplace(n, false);
        return;
    }
    std::size_t m = 1;
    while (m < 2 * n - 1) {
        m *= 2;
    }
    Impl& c = *impl_;
    c.split.emplace(m);
    c.chirpRe.resize(n);
    c.chirpIm.resize(n);
    const std::uint64_t twoN = 2 * static_cast<std::uint64_t>(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t jj = static_cast<std::uint64_t>(j);
        const Cpx w = UnitRoot((jj * jj) % twoN, n);
        c.chirpRe[j] = w.real();
        c.chirpIm[j] = w.imag();
    }
    c.work.assign(4 * m, 0.0);
    c.kernelRe.assign(m, 0.0);
    c.kernelIm.assign(m, 0.0);
    c.kernelRe[0] = c.chirpRe[0];
    c.kernelIm[0] = -c.chirpIm[0];
    for (std::size_t j = 1; j < n; ++j) {
        c.kernelRe[j] = c.kernelRe[m - j] = c.chirpRe[j];
        c.kernelIm[j] = c.kernelIm[m - j] = -c.chirpIm[j];
    }
    c.split->Forward(c.kernelRe.data(), c.kernelIm.data(), c.work.data(), c.work.data() + m);
    const double scale = 1.0 / static_cast<double>(m);
    for (std::size_t k = 0; k < m; ++k) {
        c.kernelRe[k] *= scale;
        c.kernelIm[k] *= scale;
    }
}

ComplexFft::~ComplexFft() = default;

void ComplexFft::Forward(const Cpx* in, Cpx* out) {
    Impl& c = *impl_;
    if (c.direct) {
        c.direct->transform(in, out);
        return;
    }
    const std::size_t m = c.kernelRe.size();
    double* wr = c.work.data();
    double* wi = wr + m;
    for (std::size_t j = 0; j < n_; ++j) {
        const double xr = in[j].real();
        const double xi = in[j].imag();
        wr[j] = xr * c.chirpRe[j] - xi * c.chirpIm[j];
        wi[j] = xr * c.chirpIm[j] + xi * c.chirpRe[j];
    }
    std::fill(wr + n_, wr + m, 0.0);
    std::fill(wi + n_, wi + m, 0.0);
    c.split->Forward(wr, wi, wi + m, wi + 2 * m);
    // The product with the kernel's spectrum, conjugated for the inverse.
    for (std::size_t k = 0; k < m; ++k) {
        const double ar = wr[k];
        const double ai = wi[k];
        wr[k] = ar * c.kernelRe[k] - ai * c.kernelIm[k];
        wi[k] = -(ar * c.kernelIm[k] + ai * c.kernelRe[k]);
    }
    c.split->Forward(wr, wi, wi + m, wi + 2 * m);
    for (std::size_t k = 0; k < n_; ++k) {
        // conj(w[k]) c[k]
        const double ar = wr[k];
        const double ai = -wi[k];
        out[k] = Cpx(ar * c.chirpRe[k] - ai * c.chirpIm[k], ar * c.chirpIm[k] + ai * c.chirpRe[k]);
    }
}

RealFft::RealFft(std::size_t n)
    : n_(n), complex_(IsPowerOfTwo(n) && n >= 4 ? 1
                      : n % 2 == 0              ? n / 2
                                                : n) {
    if (IsPowerOfTwo(n) && n >= 4) {
        const std::size_t h = n / 2;
        split_ = std::make_unique<SplitRadix4Fft>(h);
        splitWork_.resize(4 * h);
        twiddleRe_.resize(h);
        twiddleIm_.resize(h);
        for (std::size_t k = 0; k < h; ++k) {
            const Cpx w = UnitRoot(k, h);
            twiddleRe_[k] = w.real();
            twiddleIm_[k] = w.imag();
        }
        return;
    }
    const std::size_t h = complex_.size();
    packed_.resize(h);
    spectrum_.resize(h);
    if (n % 2 == 0) {
        twiddles_.resize(h);
        for (std::size_t k = 0; k < h; ++k) {
            twiddles_[k] = UnitRoot(k, h);
        }
    }
}

RealFft::~RealFft() = default;

void RealFft::Forward(const double* in, Cpx* out) {
    if (split_) {
        const std::size_t h = n_ / 2;
        double* zr = splitWork_.data();
        double* zi = zr + h;
        Deinterleave(h, in, zr, zi);
        split_->Forward(zr, zi, zi + h, zi + 2 * h);
        // std::complex<double> is an array of its real and imaginary parts.
        double* bins = reinterpret_cast<double*>(out);
        SplitHalves(h, zr, zi, twiddleRe_.data(), twiddleIm_.data(), bins);
        out[0] = Cpx(zr[0] + zi[0], 0.0);
        out[h] = Cpx(zr[0] - zi[0], 0.0);
        return;
    }
    const std::size_t h = complex_.size();
    if (n_ % 2 != 0) {
        for (std::size_t j = 0; j < n_; ++j) {
            packed_[j] = Cpx(in[j], 0.0);
        }
        complex_.Forward(packed_.data(), spectrum_.data());
        std::copy(spectrum_.begin(), spectrum_.begin() + static_cast<std::ptrdiff_t>(bins()), out);
        return;
    }
    for (std::size_t j = 0; j < h; ++j) {
        packed_[j] = Cpx(in[2 * j], in[2 * j + 1]);
    }
    complex_.Forward(packed_.data(), spectrum_.data());
    // Z[k] = E[k] + i O[k] with E, O the transforms of the even and odd points;
    // X[k] = E[k] + exp(-i pi k / h) O[k]. Written out in real arithmetic: the
    // complex operators of the library keep the parts in memory between steps.
    const Cpx z0 = spectrum_[0];
    out[0] = Cpx(z0.real() + z0.imag(), 0.0);
    out[h] = Cpx(z0.real() - z0.imag(), 0.0);
    for (std::size_t k = 1; k < h; ++k) {
        const double ar = spectrum_[k].real();
        const double ai = spectrum_[k].imag();
        const double br = spectrum_[h - k].real();
        const double bi = -spectrum_[h - k].imag();
        const double er = 0.5 * (ar + br);
        const double ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi);
        const double oi = -0.5 * (ar - br);
        const double tr = twiddles_[k].real();
        const double ti = twiddles_[k].imag();
        out[k] = Cpx(er + tr * orr - ti * oi, ei + tr * oi + ti * orr);
    }
}

} // namespace quiver
