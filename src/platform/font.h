// Fonts for the shell's texts, rendered with FreeType. Face names of the program ("Arial"
// and any other) map to Liberation Sans, which has Arial's metrics.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kov::platform {

class Font {
 public:
  struct Glyph {
    int width = 0;    // bitmap size
    int height = 0;
    int left = 0;     // bitmap offset from the pen position, x right
    int top = 0;      // bitmap offset from the baseline, y up
    int advance = 0;  // pen advance in pixels
    std::vector<std::uint8_t> coverage;  // width x height, 0..255
  };

  // height > 0: cell height in pixels (ascent + descent); height < 0: character (em) height,
  // as the GDI font height. weight >= 600 selects the bold face. nullptr when no font file
  // can be loaded.
  static std::shared_ptr<Font> create(const std::string& face, int height, int weight = 400, bool italic = false);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int ascent() const { return _ascent; }
  int descent() const { return _descent; }
  int lineHeight() const { return _ascent + _descent; }
  const std::string& fileName() const { return _file; }

  const Glyph& glyph(char32_t codepoint);
  int textWidth(std::string_view text);

  // Code points of a text: UTF-8 where it is valid, single bytes (Latin-1) where not.
  static std::vector<char32_t> decode(std::string_view text);

 private:
  Font() = default;
  void* _face = nullptr;  // FT_Face
  std::string _file;
  int _ascent = 0;
  int _descent = 0;
  std::map<char32_t, Glyph> _cache;
};

// The font file standing for a face name and style (empty when none is installed).
std::string fontFileFor(const std::string& face, bool bold, bool italic);

}  // namespace kov::platform
