#include "analysis/RealFft.h"

#include <kissfft/kissfft.hh>

#include <cstdint>
#include <numbers>
#include <optional>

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

} // namespace

struct ComplexFft::Impl {
    // Mixed-radix transform of n.
    std::optional<kissfft<double>> direct;
    // Chirp transform: x[j] c[j] convolved with conj(c), c[j] = exp(-i pi j² / n),
    // through transforms of m >= 2n - 1 points.
    std::optional<kissfft<double>> forward;
    std::optional<kissfft<double>> inverse;
    std::vector<Cpx> chirp;          // c[j], j < n
    std::vector<Cpx> kernelSpectrum; // transform of the conj(c) kernel, divided by m
    std::vector<Cpx> work;
    std::vector<Cpx> workSpectrum;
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
    c.forward.emplace(m, false);
    c.inverse.emplace(m, true);
    c.chirp.resize(n);
    const std::uint64_t twoN = 2 * static_cast<std::uint64_t>(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t jj = static_cast<std::uint64_t>(j);
        c.chirp[j] = UnitRoot((jj * jj) % twoN, n);
    }
    std::vector<Cpx> kernel(m, Cpx(0.0, 0.0));
    kernel[0] = std::conj(c.chirp[0]);
    for (std::size_t j = 1; j < n; ++j) {
        kernel[j] = std::conj(c.chirp[j]);
        kernel[m - j] = kernel[j];
    }
    c.kernelSpectrum.resize(m);
    c.forward->transform(kernel.data(), c.kernelSpectrum.data());
    const double scale = 1.0 / static_cast<double>(m);
    for (Cpx& v : c.kernelSpectrum) {
        v *= scale;
    }
    c.work.resize(m);
    c.workSpectrum.resize(m);
}

ComplexFft::~ComplexFft() = default;

void ComplexFft::Forward(const Cpx* in, Cpx* out) {
    Impl& c = *impl_;
    if (c.direct) {
        c.direct->transform(in, out);
        return;
    }
    const std::size_t m = c.work.size();
    for (std::size_t j = 0; j < n_; ++j) {
        c.work[j] = in[j] * c.chirp[j];
    }
    std::fill(c.work.begin() + static_cast<std::ptrdiff_t>(n_), c.work.end(), Cpx(0.0, 0.0));
    c.forward->transform(c.work.data(), c.workSpectrum.data());
    for (std::size_t k = 0; k < m; ++k) {
        c.workSpectrum[k] *= c.kernelSpectrum[k];
    }
    c.inverse->transform(c.workSpectrum.data(), c.work.data());
    for (std::size_t k = 0; k < n_; ++k) {
        out[k] = c.work[k] * c.chirp[k];
    }
}

RealFft::RealFft(std::size_t n) : n_(n), complex_(n % 2 == 0 ? n / 2 : n) {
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
