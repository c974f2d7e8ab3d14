// Work in pieces: each piece runs once, whatever the helpers.
#include "base/ParallelPieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace quiver {
namespace {

TEST(ParallelPieces, EveryPieceRunsOnce) {
    for (const std::size_t count : {0u, 1u, 2u, 5u, 1000u}) {
        for (const int helpers : {0, 1, 4, 99}) {
            SCOPED_TRACE(std::to_string(count) + " pieces, " + std::to_string(helpers) +
                         " helpers");
            const auto runs = std::make_unique<std::atomic<int>[]>(count + 1);
            RunPieces(
                count, [&](std::size_t k) { runs[k].fetch_add(1); }, helpers);
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(runs[k].load(), 1) << "piece " << k;
            }
            EXPECT_EQ(runs[count].load(), 0);
        }
    }
}

} // namespace
} // namespace quiver
