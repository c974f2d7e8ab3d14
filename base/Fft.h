#pragma once
// Radix-2 decimation-in-time FFT on caller-owned arrays of n doubles.
//   re_in, im_in: the input sequence; overwritten with the twiddle table, and with
//                 magnitude and phase in degrees when `polar` is non-zero.
//   n:            number of points, a power of two >= 2; k = log2(n). Not checked.
//   re_out, im_out: the transform.
//   inverse:      non-zero for the inverse transform (divided by n).
// Nothing is allocated.
namespace quiver {

void Fft(double* re_in, double* im_in, int n, int k, double* re_out, double* im_out, int inverse,
         int polar);

} // namespace quiver
