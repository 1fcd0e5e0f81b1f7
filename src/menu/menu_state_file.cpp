/*
 * Reads a menu state file into a record. The text is cut into tokens by a cursor that only moves
 * forward, so the order of the reads in parseMenuState() is the file format itself. Each read
 * checks the length or range of its token, and the first failure ends the parse. The record is
 * built in a local variable and moved to the caller at the very end, which keeps the caller's
 * record whole on failure.
 */
#include "menu/menu_state_file.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Hands out the white-space separated tokens of a text one at a time.
class TokenCursor {
 public:
  explicit TokenCursor(std::string_view text) : _text(text) {}

  // The next token, at most maxLength characters; false at the end or when it is longer.
  bool word(std::size_t maxLength, std::string* out) {
    std::string_view token;
    // The length is tested before the copy. A token that is too long has already been consumed, so
    // the caller must give up instead of trying to read it again.
    if (!next(&token) || token.size() > maxLength) return false;
    out->assign(token);
    return true;
  }
  // A decimal integer with an optional sign, within -limit..limit.
  bool integer(int limit, int* out) {
    std::string_view token;
    if (!next(&token)) return false;
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is taken off first.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token has to be a number: "12x" stops at the x and is refused, and a value too
    // large for an int comes back as an error.
    if (error != std::errc() || end != token.data() + token.size() || token.empty()) return false;
    if (value < -limit || value > limit) return false;
    *out = value;
    return true;
  }

 private:
  // Skips white space, then takes everything up to the next white space. The token is a view into
  // the text, so it is valid only as long as the text is.
  bool next(std::string_view* token) {
    while (_pos < _text.size() && std::isspace(static_cast<unsigned char>(_text[_pos]))) ++_pos;
    if (_pos >= _text.size()) return false;
    const std::size_t start = _pos;
    while (_pos < _text.size() && !std::isspace(static_cast<unsigned char>(_text[_pos]))) ++_pos;
    *token = _text.substr(start, _pos - start);
    return true;
  }

  std::string_view _text;
  std::size_t _pos = 0;
};

bool parseButtonType(std::string_view word, MenuButtonType* type) {
  if (equalsNoCase(word, "Push"))
    *type = MenuButtonType::Push;
  else if (equalsNoCase(word, "Check"))
    *type = MenuButtonType::Check;
  else if (equalsNoCase(word, "CheckGroup"))
    *type = MenuButtonType::CheckGroup;
  else if (equalsNoCase(word, "Radio"))
    *type = MenuButtonType::Radio;
  else
    return false;
  return true;
}

bool isShownPaletteKind(std::string_view kind) {
  return equalsNoCase(kind, "left") || equalsNoCase(kind, "bottom1") || equalsNoCase(kind, "bottom2");
}

}  // namespace

bool parseMenuState(std::string_view text, MenuStateRecord* out) {
  using L = MenuStateLimits;
  if (!out || text.size() > L::kMaxFileSize) return false;
  TokenCursor in(text);
  MenuStateRecord state;
  int paletteCount = 0;
  // The header is two names, four edges and the palette count, in this order. integer() lets
  // negative values through down to the limit, hence the separate test of the count.
  if (!in.word(L::kMaxNameLength, &state.screen) || !in.word(L::kMaxNameLength, &state.title) ||
      !in.integer(L::kMaxCoordinate, &state.left) || !in.integer(L::kMaxCoordinate, &state.top) ||
      !in.integer(L::kMaxCoordinate, &state.right) || !in.integer(L::kMaxCoordinate, &state.bottom) ||
      !in.integer(L::kMaxPalettes, &paletteCount) || paletteCount < 0)
    return false;
  // A rectangle of no width or height passes; one with swapped edges does not.
  if (state.right < state.left || state.bottom < state.top) return false;
  for (int p = 0; p < paletteCount; ++p) {
    MenuPaletteRecord palette;
    int buttonCount = 0;
    if (!in.word(L::kMaxWordLength, &palette.kind) || !in.word(L::kMaxWordLength, &palette.image) ||
        !in.integer(L::kMaxCoordinate, &palette.x) || !in.integer(L::kMaxCoordinate, &palette.y) ||
        !in.integer(L::kMaxButtons, &buttonCount) || buttonCount < 0)
      return false;
    for (int b = 0; b < buttonCount; ++b) {
      MenuButtonRecord button;
      std::string type;
      if (!in.word(L::kMaxNameLength, &button.name) || !in.integer(L::kMaxCoordinate, &button.x) ||
          !in.integer(L::kMaxCoordinate, &button.y) || !in.integer(L::kMaxCoordinate, &button.width) ||
          !in.integer(L::kMaxCoordinate, &button.height) || !in.word(L::kMaxNameLength, &type) ||
          !parseButtonType(type, &button.type))
        return false;
      if (button.width < 0 || button.height < 0) return false;
      // Only a CheckGroup entry has a group number after its type. Reading one for another type
      // would swallow the first token of the next button.
      if (button.type == MenuButtonType::CheckGroup && !in.integer(L::kMaxCoordinate, &button.group)) return false;
      palette.buttons.push_back(std::move(button));
    }
    // Other kinds are read in full so that the next palette starts at its own tokens.
    if (isShownPaletteKind(palette.kind)) state.palettes.push_back(std::move(palette));
  }
  *out = std::move(state);
  // Tokens after the last palette are not looked at.
  return true;
}

bool readMenuStateFile(const std::string& path, MenuStateRecord* out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before reading, so an oversized file is never loaded into memory. The error
  // code form of file_size reports a missing file without throwing.
  if (ec || size > MenuStateLimits::kMaxFileSize) return false;
  const std::optional<std::string> text = kov::platform::readFileText(path);
  return text && parseMenuState(*text, out);
}

std::string menuStateFilePath(const std::string& menuRoot, const std::string& name) {
  return kov::platform::resolvePath(menuRoot + "\\Dat\\" + name + ".trx");
}
