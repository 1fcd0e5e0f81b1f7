/*
 * Reads a small bitmap font from bytes in memory and draws text with it straight into a locked
 * surface. parse() checks every size before it stores a glyph, so drawText() can index the rows
 * without further checks. Measuring and drawing skip the same characters and advance by the same
 * width plus one pixel, so their results agree.
 */
#include "menu/key_font.h"

#include <cstring>

std::optional<KeyFont> KeyFont::parse(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  std::size_t pos = 0;
  const auto take = [&](std::size_t n) -> const std::uint8_t* {
    // Compared with what is left, not as pos + n, so a large n cannot overflow; pos never passes
    // size.
    if (n > size - pos) return nullptr;
    const std::uint8_t* p = data + pos;
    pos += n;
    return p;
  };
  const std::uint8_t* magic = take(5);
  if (!magic || std::memcmp(magic, "KFNT", 4) != 0 || magic[4] != 1) return std::nullopt;
  const std::uint8_t* nameLength = take(1);
  if (!nameLength || *nameLength == 0 || *nameLength > kMaxNameLength) return std::nullopt;
  const std::uint8_t* name = take(*nameLength);
  const std::uint8_t* head = name ? take(4) : nullptr;
  if (!head) return std::nullopt;
  KeyFont font;
  font._family.assign(reinterpret_cast<const char*>(name), *nameLength);
  font._cellHeight = head[0];
  font._ascent = head[1];
  font._first = head[2];
  const int count = head[3];
  if (font._cellHeight < 1 || font._cellHeight > kMaxCellHeight || font._ascent > font._cellHeight ||
      font._first < 32 || count < 1 || font._first + count > 256)
    return std::nullopt;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* width = take(1);
    if (!width || *width > kMaxGlyphWidth) return std::nullopt;
    Glyph g;
    g.width = *width;
    // Rows are padded to whole bytes: a glyph 10 wide in a cell 12 high takes 2 x 12 = 24 bytes. A
    // width of 0 takes none, yet the glyph is still stored to keep the later indexes right.
    const std::size_t bytes = static_cast<std::size_t>((g.width + 7) / 8) * static_cast<std::size_t>(font._cellHeight);
    const std::uint8_t* rows = take(bytes);
    if (bytes != 0 && !rows) return std::nullopt;
    if (bytes != 0) g.rows.assign(rows, rows + bytes);
    font._glyphs.push_back(std::move(g));
  }
  if (pos != size) return std::nullopt;
  return font;
}

const KeyFont::Glyph* KeyFont::glyph(unsigned char c) const {
  // With a first code of 32, 'A' (65) is glyph 33.
  const int index = static_cast<int>(c) - _first;
  if (index < 0 || index >= static_cast<int>(_glyphs.size())) return nullptr;
  return &_glyphs[static_cast<std::size_t>(index)];
}

int KeyFont::textWidth(std::string_view text) const {
  int width = 0;
  for (char c : text)
    if (const Glyph* g = glyph(static_cast<unsigned char>(c))) width += g->width + 1;
  return width;
}

void KeyFont::drawText(kov::platform::Surface& target, int x, int y, std::string_view text,
                       kov::platform::Rgb color) const {
  kov::platform::LockedRect lock;
  if (target.lock(nullptr, &lock) != kov::platform::SurfaceResult::Ok) return;
  const int bpp = kov::platform::bytesPerPixel(target.format());
  const std::uint32_t pixel = kov::platform::packColor(target.format(), color.r, color.g, color.b);
  for (char c : text) {
    const Glyph* g = glyph(static_cast<unsigned char>(c));
    if (!g) continue;
    const int stride = (g->width + 7) / 8;
    for (int row = 0; row < _cellHeight; ++row) {
      const int py = y + row;
      if (py < 0 || py >= target.height()) continue;
      for (int col = 0; col < g->width; ++col) {
        const int px = x + col;
        // Clipping must come before the address is worked out, or the write would land outside the
        // surface.
        if (px < 0 || px >= target.width()) continue;
        const std::uint8_t bits = g->rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) +
                                          static_cast<std::size_t>(col / 8)];
        // Column 9 is read from the row's second byte with mask 0x40.
        if (!(bits & (0x80 >> (col % 8)))) continue;
        std::uint8_t* p = lock.bits + py * lock.pitch + px * bpp;
        std::memcpy(p, &pixel, static_cast<std::size_t>(bpp));
      }
    }
    // The pen moves on even when the glyph was clipped away.
    x += g->width + 1;
  }
  target.unlock();
}
