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
  // The same code points handed to f one by one, without a list: what a frame's texts use.
  template <typename F>
  static void forEachCodePoint(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
      const unsigned char c = s[i];
      const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
      if (c < 0x80 || extra == 0 || c >= 0xF8) {
        f(char32_t{c});
        ++i;
        continue;
      }
      char32_t cp = c & (0x3F >> extra);
      bool valid = i + static_cast<std::size_t>(extra) < n;
      for (int k = 1; valid && k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) valid = false;
        else cp = cp << 6 | (s[i + k] & 0x3F);
      }
      if (!valid) {
        f(char32_t{c});
        ++i;
        continue;
      }
      f(cp);
      i += static_cast<std::size_t>(extra) + 1;
    }
  }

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
