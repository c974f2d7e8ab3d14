#include "analysis/HighPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace quiver {

namespace {

// One run of the section in transposed direct form II over the n values at
// v[0], v[step], ..., in place, starting from the steady state of a constant
// input equal to the first of them.
template <int Step> void RunSection(const Biquad& f, double* v, std::size_t n) {
    const double x0 = v[0];
    const double gain = (f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2);
    const double y0 = gain * x0;
    double z2 = f.b2 * x0 - f.a2 * y0;
    double z1 = f.b1 * x0 - f.a1 * y0 + z2;
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(n); ++k) {
        double& s = v[k * Step];
        const double x = s;
        const double y = f.b0 * x + z1;
        z1 = f.b1 * x - f.a1 * y + z2;
        z2 = f.b2 * x - f.a2 * y;
        s = y;
    }
}

} // namespace

Biquad ButterworthHighPass(double sampleRateHz, double cutoffHz) {
    const double k = std::tan(std::numbers::pi * cutoffHz / sampleRateHz);
    const double d = 1.0 + std::numbers::sqrt2 * k + k * k;
    Biquad f;
    f.b0 = 1.0 / d;
    f.b1 = -2.0 / d;
    f.b2 = 1.0 / d;
    f.a1 = 2.0 * (k * k - 1.0) / d;
    f.a2 = (1.0 - std::numbers::sqrt2 * k + k * k) / d;
    return f;
}

void HighPassZeroPhaseInto(const double* x, std::size_t n, double sampleRateHz, double cutoffHz,
                           std::vector<double>& work, double* out) {
    if (!(cutoffHz > 0.0 && cutoffHz < sampleRateHz / 2.0)) {
        if (out != x) {
            std::copy(x, x + n, out);
        }
        return;
    }
    if (n < 2) {
        std::fill(out, out + n, 0.0);
        return;
    }
    const std::size_t pad = n - 1;
    work.resize(n + 2 * pad);
    double* ext = work.data();
    for (std::size_t k = 0; k < pad; ++k) {
        // Mirrored about the end points, which are not repeated.
        ext[pad - 1 - k] = x[k + 1];
        ext[pad + n + k] = x[n - 2 - k];
    }
    std::copy(x, x + n, ext + pad);
    const Biquad f = ButterworthHighPass(sampleRateHz, cutoffHz);
    RunSection<1>(f, ext, work.size());
    RunSection<-1>(f, ext + work.size() - 1, work.size());
    std::copy(ext + pad, ext + pad + n, out);
}

std::vector<double> HighPassZeroPhase(const double* x, std::size_t n, double sampleRateHz,
                                      double cutoffHz, std::size_t stride) {
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = x[i * stride];
    }
    std::vector<double> work;
    HighPassZeroPhaseInto(out.data(), n, sampleRateHz, cutoffHz, work, out.data());
    return out;
}

double HighPassPowerGain(double hz, double cornerHz) {
    if (!(cornerHz > 0.0)) {
        return 1.0;
    }
    const double r = std::fabs(hz) / cornerHz;
    const double r4 = r * r * r * r;
    return r4 / (1.0 + r4);
}

} // namespace quiver
