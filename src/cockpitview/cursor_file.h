// Cursor files (".cur") in the subset our writer makes and the cockpit reads: one image of at
// most 256 x 256 pixels, 32-bit colour rows bottom up followed by the 1-bit AND mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cockpitview {

struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;  // rows top to bottom; alpha 0 where the mask is set
};

std::optional<CursorImage> decodeCursor(const std::uint8_t* data, std::size_t size);
std::optional<CursorImage> readCursorFile(const std::string& path);

}  // namespace cockpitview
