#include "analysis/HighPass.h"

#include <cmath>
#include <numbers>

namespace quiver {

namespace {

// One run of the section in transposed direct form II over `v`, in place,
// starting from the steady state of a constant input v[0].
void Run(const Biquad& f, std::vector<double>& v) {
    if (v.empty()) {
        return;
    }
    const double x0 = v[0];
    const double gain = (f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2);
    const double y0 = gain * x0;
    double z2 = f.b2 * x0 - f.a2 * y0;
    double z1 = f.b1 * x0 - f.a1 * y0 + z2;
    for (double& s : v) {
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

std::vector<double> HighPassZeroPhase(const double* x, std::size_t n, double sampleRateHz,
                                      double cutoffHz, std::size_t stride) {
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = x[i * stride];
    }
    if (!(cutoffHz > 0.0 && cutoffHz < sampleRateHz / 2.0)) {
        return out;
    }
    if (n < 2) {
        for (double& v : out) {
            v = 0.0;
        }
        return out;
    }
    const std::size_t pad = n - 1;
    std::vector<double> ext(n + 2 * pad);
    for (std::size_t k = 0; k < pad; ++k) {
        // Mirrored about the end points, which are not repeated.
        ext[pad - 1 - k] = out[k + 1];
        ext[pad + n + k] = out[n - 2 - k];
    }
    for (std::size_t i = 0; i < n; ++i) {
        ext[pad + i] = out[i];
    }
    const Biquad f = ButterworthHighPass(sampleRateHz, cutoffHz);
    Run(f, ext);
    std::vector<double> back(ext.rbegin(), ext.rend());
    Run(f, back);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = back[back.size() - 1 - pad - i];
    }
    return out;
}

} // namespace quiver
