#include "analysis/MedianNetwork.h"

#include <array>
#include <cstring>
#include <utility>

namespace quiver {

namespace {

// One comparator: wire `low` takes the smaller value, `high` the larger; a
// side no later comparator reads is not computed.
struct Comparator {
    std::uint8_t low = 0, high = 0;
    bool keepLow = true, keepHigh = true;
};

constexpr std::size_t kMaxComparators = 256;

struct Network {
    std::size_t count = 0;
    std::array<Comparator, kMaxComparators> comparators{};
};

// Batcher's odd-even merge sort of 32 wires, cut to the 2·half + 1 wires of a
// window, and of that only the comparators the middle output depends on.
// Wires past the window hold +infinity in the full network, and a comparator
// with one never moves anything: they are left out.
constexpr Network MedianNetworkOf(std::size_t half) {
    const std::size_t wires = 2 * half + 1;
    constexpr std::size_t kSorted = 32;
    std::array<Comparator, 512> all{};
    std::size_t n = 0;
    for (std::size_t p = 1; p < kSorted; p += p) {
        for (std::size_t k = p; k > 0; k /= 2) {
            for (std::size_t j = k % p; j + k < kSorted; j += 2 * k) {
                for (std::size_t i = 0; i < k && i + j + k < kSorted; ++i) {
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < wires) {
                        all[n++] = {static_cast<std::uint8_t>(i + j),
                                    static_cast<std::uint8_t>(i + j + k), true, true};
                    }
                }
            }
        }
    }
    // Backwards from the middle output: the wires still needed at each point.
    std::array<bool, kSorted> needed{};
    needed[half] = true;
    std::array<bool, 512> used{};
    for (std::size_t c = n; c-- > 0;) {
        Comparator& cmp = all[c];
        cmp.keepLow = needed[cmp.low];
        cmp.keepHigh = needed[cmp.high];
        used[c] = cmp.keepLow || cmp.keepHigh;
        if (used[c]) {
            needed[cmp.low] = true;
            needed[cmp.high] = true;
        }
    }
    Network net;
    for (std::size_t c = 0; c < n; ++c) {
        if (used[c]) {
            net.comparators[net.count++] = all[c];
        }
    }
    return net;
}

// Where the compiler can build a function for AVX2 and ask the processor for
// it: then windows go sixteen to a 256-bit register, else eight to an SSE2 one.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUIVER_MEDIAN_AVX2 1
#define QUIVER_INLINE inline __attribute__((always_inline))
#else
#define QUIVER_MEDIAN_AVX2 0
#define QUIVER_INLINE inline
#endif

using Lanes8 = std::int16_t __attribute__((vector_size(16)));
#if QUIVER_MEDIAN_AVX2
using Lanes16 = std::int16_t __attribute__((vector_size(32)));
#endif

template <typename Lanes, std::size_t Half> struct Median {
    static constexpr Network kNet = MedianNetworkOf(Half);
    static constexpr std::size_t kWires = 2 * Half + 1;
    static constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::int16_t);

    template <std::size_t C> static QUIVER_INLINE void Apply(Lanes* v) {
        constexpr Comparator c = kNet.comparators[C];
        const Lanes a = v[c.low], b = v[c.high];
        const Lanes less = a < b;
        if constexpr (c.keepLow) {
            v[c.low] = less ? a : b;
        }
        if constexpr (c.keepHigh) {
            v[c.high] = less ? b : a;
        }
    }
    template <std::size_t... C> static QUIVER_INLINE void All(Lanes* v, std::index_sequence<C...>) {
        (Apply<C>(v), ...);
    }
    // Twice the medians of the windows starting at in[0] .. in[kLanes - 1].
    static QUIVER_INLINE void Block(const std::int16_t* in, std::int16_t* out) {
        Lanes v[kWires];
        for (std::size_t k = 0; k < kWires; ++k) {
            std::memcpy(&v[k], in + k, sizeof(Lanes));
        }
        All(v, std::make_index_sequence<kNet.count>{});
        const Lanes twice = v[Half] + v[Half];
        std::memcpy(out, &twice, sizeof(Lanes));
    }
    static QUIVER_INLINE void Run(const std::int16_t* in, std::size_t count, std::int16_t* out) {
        std::size_t j = 0;
        for (; j + kLanes <= count; j += kLanes) {
            Block(in + j, out + j);
        }
        if (j < count) {
            // The last block ends at the last window (some windows twice).
            if (count >= kLanes) {
                Block(in + count - kLanes, out + count - kLanes);
            } else {
                std::int16_t padded[kLanes + 2 * kNetworkMaxHalf] = {};
                std::int16_t result[kLanes];
                std::memcpy(padded, in, (count + 2 * Half) * sizeof(std::int16_t));
                Block(padded, result);
                std::memcpy(out, result, count * sizeof(std::int16_t));
            }
        }
    }
};

template <typename Lanes, std::size_t... H>
QUIVER_INLINE void Dispatch(std::size_t half, const std::int16_t* in, std::size_t count,
                            std::int16_t* out, std::index_sequence<H...>) {
    ((half == H + kNetworkMinHalf ? Median<Lanes, H + kNetworkMinHalf>::Run(in, count, out)
                                  : void()),
     ...);
}

using Halves = std::make_index_sequence<kNetworkMaxHalf - kNetworkMinHalf + 1>;

void Baseline(std::size_t half, const std::int16_t* in, std::size_t count, std::int16_t* out) {
    Dispatch<Lanes8>(half, in, count, out, Halves{});
}

#if QUIVER_MEDIAN_AVX2
__attribute__((target("arch=x86-64-v3"))) void Wide(std::size_t half, const std::int16_t* in,
                                                    std::size_t count, std::int16_t* out) {
    Dispatch<Lanes16>(half, in, count, out, Halves{});
}
#endif

} // namespace

void NetworkMedians(std::size_t half, const std::int16_t* in, std::size_t count,
                    std::int16_t* out) {
#if QUIVER_MEDIAN_AVX2
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        Wide(half, in, count, out);
        return;
    }
#endif
    Baseline(half, in, count, out);
}

} // namespace quiver
