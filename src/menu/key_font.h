// The key-label font file "Fnt\key.fnt": a small bitmap font of ours. Layout (bytes):
// "KFNT", version 1, the family name (a length 1..31 and its characters), the cell height
// (1..64), the ascent (at most the cell height), the first character code (32..255) and the
// glyph count (first + count <= 256); then for each glyph its width (0..32) and cell height
// rows of (width + 7) / 8 bytes, leftmost pixel in the high bit. The file ends there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"

class KeyFont {
 public:
  struct Glyph {
    int width = 0;
    std::vector<std::uint8_t> rows;  // cellHeight x ((width + 7) / 8)
  };
  static constexpr int kMaxCellHeight = 64;
  static constexpr int kMaxGlyphWidth = 32;
  static constexpr std::size_t kMaxNameLength = 31;

  // Parses the bytes of a key.fnt file; nothing when they are not one.
  static std::optional<KeyFont> parse(const std::uint8_t* data, std::size_t size);

  const std::string& family() const { return _family; }
  int cellHeight() const { return _cellHeight; }
  int ascent() const { return _ascent; }
  int textWidth(std::string_view text) const;
  // Draws the text with its top-left corner at (x, y), clipped to the surface.
  void drawText(kov::platform::Surface& target, int x, int y, std::string_view text, kov::platform::Rgb color) const;

 private:
  const Glyph* glyph(unsigned char c) const;
  std::string _family;
  int _cellHeight = 0;
  int _ascent = 0;
  int _first = 0;
  std::vector<Glyph> _glyphs;
};
