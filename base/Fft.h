#pragma once
// Radix-2 decimation-in-time FFT on caller-owned arrays of n doubles.
//   re_in, im_in: the input sequence; overwritten with the twiddle table, and with
//                 magnitude and phase in degrees when `polar` is non-zero.
//   n:            number of points, a power of two >= 2; k = log2(n). Not checked.
//   re_out, im_out: the transform.
//   inverse:      non-zero for the inverse transform (divided by n).
// Nothing is allocated.
//
// Why this exists beside analysis/RealFft: the 256-row spectrum of the graph,
// the lists, the reports and the exports (document/Summary.cpp) is defined by
// this transform's own arithmetic: its twiddle table, its butterfly order and
// its rounding give the magnitudes the spectral documents have always shown,
// down to the last digit of a list or CSV cell. A faster or more exact
// transform gives the same spectrum only within rounding, so the specified
// outputs would change in their last digits. The analysis (windows, Welch
// averages, any length) uses analysis/RealFft, whose results are compared
// within tolerances instead; the two are not to be merged.
namespace quiver {

void Fft(double* re_in, double* im_in, int n, int k, double* re_out, double* im_out, int inverse,
         int polar);

} // namespace quiver
