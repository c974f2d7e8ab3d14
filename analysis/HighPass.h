#pragma once
// The program's one high-pass filter: a second-order Butterworth of corner
// frequency fc, |H(f)|² = f⁴ / (f⁴ + fc⁴) (-3 dB at fc, 40 dB per decade
// below). The analysis applies it to a density as that power gain before
// integrating to velocity and displacement, which removes the drift that the
// division by (2 pi f)² would blow up near 0 Hz.
namespace quiver {

// |H(f)|² of the high-pass at `hz` for the corner `cornerHz` (> 0); 0 at 0 Hz.
double HighPassPowerGain(double hz, double cornerHz);

} // namespace quiver
