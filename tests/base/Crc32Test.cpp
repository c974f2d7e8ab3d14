#include "base/Crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace quiver {
namespace {

TEST(Crc32, CheckValuesAndPiecewiseComputation) {
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("a", 1), 0xE8B7BE43u);
    const std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(text.data(), text.size()), 0x414FA339u);
    // Any split gives the same value (the eight-byte steps meet the byte tail).
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        EXPECT_EQ(Crc32(text.data() + cut, text.size() - cut, Crc32(text.data(), cut)), 0x414FA339u)
            << cut;
    }
}

} // namespace
} // namespace quiver
