#pragma once
// CRC-32 with the zlib polynomial (reflected 0xEDB88320, initial value and final
// XOR 0xFFFFFFFF), the check value of "123456789" being 0xCBF43926. Used for
// the integrity check of the readings block of documents; zlib computes it.
#include <cstddef>
#include <cstdint>

namespace quiver {

// The CRC of `size` bytes at `data`, continuing from `crc` (the CRC of the
// bytes before them; 0 to start), so a long block can be checked in pieces:
// Crc32(b, nb, Crc32(a, na)) == Crc32 of a followed by b.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

} // namespace quiver
