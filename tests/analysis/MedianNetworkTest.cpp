#include "analysis/MedianNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace quiver {
namespace {

// Every half window the network is built for, counts below one vector, of one
// and a ragged end, values from a narrow band (many ties) to the full range of
// twice a step, against the median of a sorted copy of each window.
TEST(MedianNetwork, EveryWindowIsTheSortedMedian) {
    std::mt19937 rng(3);
    for (std::size_t half = kNetworkMinHalf; half <= kNetworkMaxHalf; ++half) {
        for (const std::size_t count : {1u, 7u, 8u, 9u, 16u, 17u, 100u}) {
            for (const int spread : {2, 60, 16383}) {
                SCOPED_TRACE(testing::Message()
                             << "half " << half << ", count " << count << ", spread " << spread);
                std::uniform_int_distribution<int> value(std::max(-spread, -16384), spread);
                std::vector<std::int16_t> in(count + 2 * half);
                for (std::int16_t& v : in) {
                    v = static_cast<std::int16_t>(value(rng));
                }
                std::vector<std::int16_t> out(count, 0);
                NetworkMedians(half, in.data(), count, out.data());
                for (std::size_t j = 0; j < count; ++j) {
                    std::vector<std::int16_t> w(in.begin() + static_cast<std::ptrdiff_t>(j),
                                                in.begin() +
                                                    static_cast<std::ptrdiff_t>(j + 2 * half + 1));
                    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(half),
                                     w.end());
                    ASSERT_EQ(out[j], 2 * w[half]) << "window " << j;
                }
            }
        }
    }
}

} // namespace
} // namespace quiver
