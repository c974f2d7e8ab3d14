#pragma once
// The one high-pass of the program: a second-order Butterworth section at
// `cutoffHz` (1 Hz by default), designed by the bilinear transform with the
// cutoff prewarped (K = tan(pi fc / fs)):
//   b = [1, -2, 1] / D,   a = [1, 2 (K² - 1) / D, (1 - sqrt(2) K + K²) / D],
//   D = 1 + sqrt(2) K + K²,
// run forward and then backward over the signal, so it has no phase shift and
// a magnitude of |H(f)|² = 1 / (1 + (fc / f)^4). Before the runs the signal is
// extended at each end by its even-symmetric mirror (x[-k] = x[k], x[n-1+k] =
// x[n-1-k]) of n - 1 points, and each run starts from the state of a steady
// input equal to its first value: a short capture does not ring at its edges
// as it does with a few points of padding. The same as a forward-backward
// filter with even padding of n - 1 points and steady-state initial
// conditions.
#include <cstddef>
#include <vector>

namespace quiver {

// The default cutoff, in Hz.
inline constexpr double kHighPassCutoffHz = 1.0;

struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0; // a0 = 1
};

// The coefficients above; `cutoffHz` must lie in (0, sampleRateHz / 2).
Biquad ButterworthHighPass(double sampleRateHz, double cutoffHz = kHighPassCutoffHz);

// The zero-phase high-pass of the n values at x[i * stride]; n values out.
// Fewer than 2 values come back as they are less their mean (nothing to
// filter); a cutoff outside (0, fs / 2) leaves the values as they are.
std::vector<double> HighPassZeroPhase(const double* x, std::size_t n, double sampleRateHz,
                                      double cutoffHz = kHighPassCutoffHz, std::size_t stride = 1);

// |H(f)|² of the Butterworth section itself (one pass, in the analog
// prototype): f⁴ / (f⁴ + fc⁴), -3 dB at the corner `cornerHz`, 0 at 0 Hz; 1 for a
// corner of 0 or less. The analysis multiplies a density by it before
// integrating to velocity and displacement (one pass over the signal), which
// removes the drift that the division by (2 pi f)² would blow up near 0 Hz. The
// zero-phase run above passes the signal twice, so its magnitude is this gain.
double HighPassPowerGain(double hz, double cornerHz);

// The same into `out` (n values, which may be `x` itself), with `work` kept
// between calls for many segments (it grows to 3n - 2 values).
void HighPassZeroPhaseInto(const double* x, std::size_t n, double sampleRateHz, double cutoffHz,
                           std::vector<double>& work, double* out);

} // namespace quiver
