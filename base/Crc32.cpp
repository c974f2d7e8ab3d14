#include "base/Crc32.h"

#include <zlib.h>

namespace quiver {

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc) {
    if (size == 0) {
        return crc; // zlib wants a buffer even for no bytes
    }
    return static_cast<std::uint32_t>(
        crc32_z(crc, static_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

} // namespace quiver
