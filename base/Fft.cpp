#include "base/Fft.h"

#include <cmath>
#include <cstring>

namespace quiver {

namespace {

// The program's own value of two pi; the twiddles are built from it, so results
// differ from an exact transform by about 1e-9 relative.
constexpr double kTwoPi = 6.283185306;

// The last twiddle table and bit-reversal order built, for transforms of up to
// kCachePoints points: the program transforms 256 points three times in a row,
// and the recurrence is a long chain of dependent multiplications. The cached
// values are the recurrence's own, so results are unchanged.
constexpr int kCachePoints = 1024;

struct TwiddleCache {
    int n = 0;
    int inverse = -1;
    double re[kCachePoints];
    double im[kCachePoints];
    unsigned short reversed[kCachePoints];
};

thread_local TwiddleCache cache;

unsigned Reverse(unsigned i, int k) {
    unsigned r = 0;
    for (int b = 0; b < k; ++b) {
        r = (r << 1) | (i & 1u);
        i >>= 1;
    }
    return r;
}

void BuildTwiddles(double* re_in, double* im_in, int n, int inverse) {
    re_in[0] = 1.0;
    im_in[0] = 0.0;
    const double p = kTwoPi / (n * 1.0);
    re_in[1] = std::cos(p);
    im_in[1] = inverse ? std::sin(p) : -std::sin(p);
    const double c = re_in[1];
    const double d = im_in[1];
    for (int i = 2; i < n; ++i) {
        const double a = re_in[i - 1];
        const double b = im_in[i - 1];
        const double pp = a * c;
        const double qq = b * d;
        const double ss = (a + b) * (c + d);
        re_in[i] = pp - qq;
        im_in[i] = ss - pp - qq;
    }
}

} // namespace

void Fft(double* re_in, double* im_in, int n, int k, double* re_out, double* im_out, int inverse,
         int polar) {
    const bool cached = n <= kCachePoints && n >= 2;
    if (cached && cache.n != n) {
        cache.n = n;
        cache.inverse = -1;
        for (int i = 0; i < n; ++i) {
            cache.reversed[i] = static_cast<unsigned short>(Reverse(static_cast<unsigned>(i), k));
        }
    }

    // Bit-reversed copy of the input into the output arrays: r is the k low
    // bits of i in reverse order.
    for (int i = 0; i < n; ++i) {
        const unsigned r = cached ? cache.reversed[i] : Reverse(static_cast<unsigned>(i), k);
        re_out[i] = re_in[r];
        im_out[i] = im_in[r];
    }

    // Twiddle table in the input arrays: one cosine, one sine, then a complex
    // recurrence with three multiplications per step.
    const int direction = inverse ? 1 : 0;
    if (cached && cache.inverse == direction) {
        std::memcpy(re_in, cache.re, sizeof(double) * static_cast<std::size_t>(n));
        std::memcpy(im_in, cache.im, sizeof(double) * static_cast<std::size_t>(n));
    } else {
        BuildTwiddles(re_in, im_in, n, inverse);
        if (cached) {
            cache.inverse = direction;
            std::memcpy(cache.re, re_in, sizeof(double) * static_cast<std::size_t>(n));
            std::memcpy(cache.im, im_in, sizeof(double) * static_cast<std::size_t>(n));
        }
    }

    // First stage: butterflies of neighbouring pairs.
    for (int it = 0; it <= n - 2; it += 2) {
        const double u = re_out[it];
        const double v = im_out[it];
        const double x = re_out[it + 1];
        const double y = im_out[it + 1];
        re_out[it] = u + x;
        im_out[it] = v + y;
        re_out[it + 1] = u - x;
        im_out[it + 1] = v - y;
    }

    // Remaining stages.
    for (int h = 2; h <= n / 2; h *= 2) {
        const int g = 2 * h;
        const int m = n / g;
        for (int it = 0; it <= (m - 1) * g; it += g) {
            for (int j = 0; j < h; ++j) {
                const double wr = re_in[m * j];
                const double wi = im_in[m * j];
                const double xr = re_out[it + j + h];
                const double xi = im_out[it + j + h];
                const double pp = wr * xr;
                const double qq = wi * xi;
                const double ss = (wr + wi) * (xr + xi);
                const double tr = pp - qq;
                const double ti = ss - pp - qq;
                re_out[it + j + h] = re_out[it + j] - tr;
                im_out[it + j + h] = im_out[it + j] - ti;
                re_out[it + j] += tr;
                im_out[it + j] += ti;
            }
        }
    }

    if (inverse) {
        const double scale = n * 1.0;
        for (int i = 0; i < n; ++i) {
            re_out[i] /= scale;
            im_out[i] /= scale;
        }
    }

    if (polar) {
        for (int i = 0; i < n; ++i) {
            const double re = re_out[i];
            const double im = im_out[i];
            re_in[i] = std::sqrt(re * re + im * im);
            if (re == 0.0 && im == 0.0) {
                // 0/0 has no angle; such a bin gets phase 0.
                im_in[i] = 0.0;
            } else if (1e-6 * std::fabs(im) > std::fabs(re)) {
                im_in[i] = re * im > 0.0 ? 90.0 : -90.0;
            } else {
                im_in[i] = std::atan(im / re) * 360.0 / kTwoPi;
            }
        }
    }
}

} // namespace quiver
