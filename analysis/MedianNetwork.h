#pragma once
// Running medians of short windows by a selection network over many windows
// at once: the median of the window of sample j (2·half + 1 values from j) is
// found for 16 samples side by side, each lane of a vector one sample's
// window, by the comparators of a sorting network that lead to its middle
// output. Each sample costs a fixed number of vector minima and maxima, where
// a window that moves one value at a time costs a search that depends on the
// values. No widgets.
#include <cstddef>
#include <cstdint>

namespace quiver {

// The longest half window the network is built for (windows of up to 31 values).
inline constexpr std::size_t kNetworkMaxHalf = 15;
inline constexpr std::size_t kNetworkMinHalf = 1;

// For j < count: out[j] = twice the median of in[j], ..., in[j + 2·half], that
// is of the window centred on in[j + half]. `half` is from kNetworkMinHalf to
// kNetworkMaxHalf; `in` holds count + 2·half values.
void NetworkMedians(std::size_t half, const std::int16_t* in, std::size_t count, std::int16_t* out);

} // namespace quiver
