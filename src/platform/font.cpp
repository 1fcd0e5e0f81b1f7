/*
 * Finds a Liberation Sans file for a style, opens it with FreeType at a pixel size and hands out
 * rendered glyphs. Font::create does the opening and sets the vertical metrics; glyph renders a
 * character on first request and keeps it in the font's cache. textWidth adds up the advances of
 * those same cached glyphs. The FreeType library is shared by the fonts, so opening and closing a
 * face happens under one mutex.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/trace.h"

namespace kov::platform {

namespace {

// One FreeType library for the process, made on first use and kept to the end.
FT_Library library() {
  // A failed start is remembered as null and not tried again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::mutex& libraryMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string fontFileFor(const std::string& face, bool bold, bool italic) {
  (void)face;  // every face of the program is drawn with Liberation Sans
  const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
  std::vector<std::filesystem::path> folders;
  // The folder from the environment is searched first, so it wins over the installed fonts.
  if (const char* dir = std::getenv("KOV_FONT_DIR")) folders.emplace_back(dir);
  folders.emplace_back("/usr/share/fonts/truetype/liberation");
  folders.emplace_back("/usr/share/fonts/truetype/liberation2");
  folders.emplace_back("/usr/share/fonts/liberation");
  for (const auto& folder : folders) {
    const auto path = folder / (std::string("LiberationSans-") + style + ".ttf");
    std::error_code ec;
    // With the error code a folder that cannot be read counts as a missing file and does not
    // throw.
    if (std::filesystem::exists(path, ec)) return path.string();
  }
  return {};
}

std::shared_ptr<Font> Font::create(const std::string& face, int height, int weight, bool italic) {
  const std::string file = fontFileFor(face, weight >= 600, italic);
  if (file.empty() || height == 0) {
    traceFormat("Font: no font file for '%s'", face.c_str());
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(libraryMutex());
  FT_Library lib = library();
  if (!lib) return nullptr;
  FT_Face ftFace = nullptr;
  if (FT_New_Face(lib, file.c_str(), 0, &ftFace) != 0) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->_face = ftFace;
  font->_file = file;
  const double unitsPerEm = ftFace->units_per_EM ? ftFace->units_per_EM : 2048;
  const double cellUnits = static_cast<double>(ftFace->ascender - ftFace->descender);
  // A positive height covers ascent and descent, so it is scaled down to the em size: with 2048
  // units per em and a cell of 2288, height 16 gives 14.3, rounded to 14. A negative height is the
  // em size itself.
  int em = height < 0 ? -height : static_cast<int>(std::lround(height * unitsPerEm / (cellUnits > 0 ? cellUnits : unitsPerEm)));
  if (em < 1) em = 1;
  FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(em));
  // FreeType gives these in 1/64 pixel. Its descender is negative below the baseline, so -192
  // becomes a descent of 3.
  font->_ascent = static_cast<int>(ftFace->size->metrics.ascender >> 6);
  font->_descent = static_cast<int>(-(ftFace->size->metrics.descender >> 6));
  return font;
}

Font::~Font() {
  if (_face) {
    std::lock_guard<std::mutex> lock(libraryMutex());
    FT_Done_Face(static_cast<FT_Face>(_face));
  }
}

const Font::Glyph& Font::glyph(char32_t codepoint) {
  auto it = _cache.find(codepoint);
  if (it != _cache.end()) return it->second;
  Glyph g;
  FT_Face face = static_cast<FT_Face>(_face);
  // The next load overwrites the face's glyph slot, so the pixels are copied out. A character that
  // fails to load is cached as an empty glyph with no advance.
  if (face && FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
      g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
      for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(src, src + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
      }
    } else {
      // A blank has no bitmap but keeps its advance, so it still moves the pen.
      g.width = g.height = 0;
    }
  }
  // Map entries stay in place when others are added, so the reference holds as long as the font
  // does.
  return _cache.emplace(codepoint, std::move(g)).first->second;
}

int Font::textWidth(std::string_view text) {
  int width = 0;
  forEachCodePoint(text, [&](char32_t c) { width += glyph(c).advance; });
  return width;
}

std::vector<char32_t> Font::decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

}  // namespace kov::platform
