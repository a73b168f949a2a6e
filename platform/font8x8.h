// The one 8 x 8 font of the machine: code page 437, each glyph 8 rows, the
// leftmost pixel in the high bit. Origin and licence: FONTS.md.
#pragma once

#include <array>
#include <cstdint>

namespace vpc {
extern const std::array<std::array<uint8_t, 8>, 256> kFont8x8;
}
