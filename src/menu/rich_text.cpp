/*
 * Turns rich text into an array of characters with a parallel array of format indices, and
 * resolves the links found in it. The parser feeds the bytes to a reader that keeps formatting and
 * destination on a group stack and calls back for each visible character; the callback stores each
 * distinct format once. Lookups, searches and edits then work on character positions, and the two
 * arrays must keep the same length. The link functions are separate: one loads the table beside a
 * document, one finds a record by its text, and one turns a record's argument into a path under a
 * root.
 */
#include "menu/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "platform/file_io.h"
#include "platform/font.h"

namespace pf = kov::platform;

namespace rtf {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Meant for codes up to 0xFF, each giving one or two bytes: 0xE9 becomes C3 A9.
std::string latin1(int code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

// Returns 0 for any other word, which the last branch of Reader::apply uses as its "no match".
char quoteCharacter(std::string_view word) {
  if (word == "ldblquote" || word == "rdblquote") return '"';
  if (word == "lquote" || word == "rquote") return '\'';
  return 0;
}

}  // namespace rtf

namespace {

constexpr std::size_t kMaxFonts = 256;
constexpr std::size_t kMaxColours = 256;
// Format indices are stored as std::uint16_t, so this limit keeps the highest one at 65534.
constexpr std::size_t kMaxFormats = 65535;
// Longer words are cut, which does no harm as long as the words compared with them stay shorter
// than this.
constexpr std::size_t kMaxWord = 32;
// Must stay below 512, since formatKey gives the size nine bits.
constexpr int kMaxSize = 288;  // half points

// The destinations whose text is not part of the document.
bool skippedDestination(std::string_view word) {
  // "fldinst" is listed but "fldrslt" is not, so a field shows its result without its instruction.
  static constexpr std::string_view kSkipped[] = {
      "stylesheet",   "info",      "pict",     "object",    "header",
      "footer",       "headerl",   "headerr",  "headerf",   "footerl",
      "footerr",      "footerf",   "footnote", "listtable", "listoverridetable",
      "rsidtbl",      "generator", "xmlnstbl", "themedata", "colorschememapping",
      "latentstyles", "datastore", "filetbl",  "revtbl",    "pgdsctbl",
      "fldinst",      "bkmkstart", "bkmkend"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

enum class Destination { Text, Skip, FontTable, ColourTable };

// What '{' saves and '}' brings back. A nested group starts with a copy, so a group inside a
// skipped one is skipped too.
struct GroupState {
  RichCharFormat format;
  Destination destination = Destination::Text;
  int unicodeSkip = 1;
};

// Above ASCII, everything from 0xC0 up counts as part of a word, so accented letters join it,
// while 0xA0, the no-break space, ends it.
bool isWordCharacter(char32_t c) {
  return c == U'_' || (c < 0x80 ? std::isalnum(static_cast<int>(c)) != 0 : c >= 0xC0);
}

// U+2022, for example, takes the three-byte branch and gives E2 80 A2.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A field with no zero byte is taken at its full size, so the read never leaves it.
std::string fixedText(const std::uint8_t* field, std::size_t size) {
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, size));
  return std::string(reinterpret_cast<const char*>(field), end ? static_cast<std::size_t>(end - field) : size);
}

// One pass over the bytes of a rich-text document.
class Reader {
 public:
  // Only references to the font list and the callback are kept, so both must outlive the reader.
  Reader(std::string_view bytes, std::vector<std::pair<int, std::string>>& fonts,
         const std::function<void(char32_t, const RichCharFormat&)>& emit)
      : _in(bytes), _fonts(fonts), _emit(emit) {}

  void run() {
    std::vector<GroupState> stack;
    GroupState state;
    int overflow = 0;  // groups opened past kMaxDepth
    while (_at < _in.size()) {
      const char c = _in[_at++];
      switch (c) {
        case '{':
          if (stack.size() >= static_cast<std::size_t>(RichTextDocument::kMaxDepth)) {
            // Groups past the limit are counted, not stacked, so that their closing braces do not
            // pop an outer group. Two extra '{' bring the count to 2, and the next two '}' only
            // bring it back to 0.
            ++overflow;
          } else {
            stack.push_back(state);
          }
          break;
        case '}':
          if (overflow > 0) {
            --overflow;
          } else if (!stack.empty()) {
            // Must run before the state is restored: the inner destination tells whether a font
            // entry is still open. A '}' with nothing on the stack is ignored.
            endGroup(state);
            state = stack.back();
            stack.pop_back();
          }
          break;
        case '\\': controlWord(state); break;
        case '\r':
        // Line ends in the file are only layout; breaks in the text come from control words.
        case '\n': break;
        default: character(state, static_cast<unsigned char>(c)); break;
      }
    }
  }

 private:
  void endGroup(const GroupState& state) {
    if (state.destination == Destination::FontTable) endFont();
  }

  // Reached from ';', from a closing brace and from the next \f, so one font may end more than
  // once. After the first time the number is -1 and the name empty, and a further call adds
  // nothing.
  void endFont() {
    std::string name = _fontName;
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    if (_fontNumber >= 0 && !name.empty() && _fonts.size() < kMaxFonts) _fonts.emplace_back(_fontNumber, name);
    _fontNumber = -1;
    _fontName.clear();
  }

  void character(GroupState& state, int code) {
    if (_pendingSkip > 0) {
      --_pendingSkip;
      return;
    }
    switch (state.destination) {
      case Destination::Skip: return;
      case Destination::FontTable:
        if (code == ';')
          endFont();
        else if (_fontName.size() < 63)
          _fontName += static_cast<char>(code);
        return;
      case Destination::ColourTable:
        // Each ';' closes one entry, even one that set no channel; that entry is stored without a
        // value to keep the later indices right. A table ";\red255;" gives no value at 0 and red
        // at 1.
        if (code == ';') {
          if (_colours.size() < kMaxColours)
            _colours.push_back(_colourSet ? std::optional<pf::Rgb>(_colour) : std::nullopt);
          _colour = {};
          _colourSet = false;
        }
        return;
      case Destination::Text: _emit(static_cast<char32_t>(code), state.format); return;
    }
  }

  // Does not touch _pendingSkip; only what passes through character uses that count up.
  void emitSymbol(GroupState& state, char32_t c) {
    if (state.destination == Destination::Text) _emit(c, state.format);
  }

  // Starts with _at just past the backslash. A backslash at the very end of the input is dropped.
  void controlWord(GroupState& state) {
    if (_at >= _in.size()) return;
    const char c = _in[_at];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++_at;
      switch (c) {
        case '\'': {
          // A broken escape is dropped with the digit it has.
          const int high = _at < _in.size() ? rtf::hexDigit(_in[_at]) : -1;
          if (high < 0) return;
          ++_at;
          const int low = _at < _in.size() ? rtf::hexDigit(_in[_at]) : -1;
          if (low < 0) return;
          ++_at;
          character(state, high * 16 + low);
          return;
        }
        case '\\':
        case '{':
        case '}': character(state, static_cast<unsigned char>(c)); return;
        case '~': emitSymbol(state, U' '); return;
        case '_': emitSymbol(state, U'-'); return;
        // Marks the rest of the group as not shown; the outer destination returns when the group's
        // state is popped.
        case '*': state.destination = Destination::Skip; return;
        case '\r':
        case '\n': emitSymbol(state, RichTextDocument::kLineBreak); return;
        default: return;
      }
    }
    std::string word;
    while (_at < _in.size() && std::isalpha(static_cast<unsigned char>(_in[_at]))) {
      // The scan goes on after the word is full, otherwise the remaining letters would show up as
      // text.
      if (word.size() < kMaxWord) word += _in[_at];
      ++_at;
    }
    bool negative = false, hasNumber = false;
    // Being held at 1000000 after each digit, the number reaches at most 10000009 within a step,
    // so long cannot overflow however many digits follow.
    long number = 0;
    if (_at < _in.size() && _in[_at] == '-') {
      negative = true;
      ++_at;
    }
    while (_at < _in.size() && std::isdigit(static_cast<unsigned char>(_in[_at]))) {
      // Numbers are 16 or 32 bits in the format; anything longer is held at a million.
      number = std::min(number * 10 + (_in[_at] - '0'), 1000000L);
      hasNumber = true;
      ++_at;
    }
    if (negative) number = -number;
    // One space belongs to the control word as its end mark; a second one is text.
    if (_at < _in.size() && _in[_at] == ' ') ++_at;
    apply(state, word, hasNumber, static_cast<int>(number));
  }

  // The order of the tests matters. Inside a colour or font table only that table's own words
  // count, and formatting words are reached only when the destination is the document text.
  void apply(GroupState& state, const std::string& word, bool hasNumber, int number) {
    // A switch without a number turns on: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasNumber || number != 0;
    if (state.destination == Destination::ColourTable) {
      const auto channel = static_cast<std::uint8_t>(std::clamp(number, 0, 255));
      std::uint8_t* target = word == "red"     ? &_colour.r
                             : word == "green" ? &_colour.g
                             : word == "blue"  ? &_colour.b
                                               : nullptr;
      if (target) {
        *target = channel;
        _colourSet = true;
      }
      return;
    }
    if (state.destination == Destination::FontTable) {
      if (word == "f") {
        // An entry that was not closed by ';' is stored before the next one begins.
        if (_fontNumber >= 0 || !_fontName.empty()) endFont();
        _fontNumber = std::clamp(number, 0, 32767);
      }
      return;
    }
    if (word == "fonttbl") {
      state.destination = Destination::FontTable;
      _fontNumber = -1;
      _fontName.clear();
      return;
    }
    if (word == "colortbl") {
      state.destination = Destination::ColourTable;
      // A later colour table replaces the earlier one. Characters already emitted keep their
      // colour, since their format holds the RGB value and not an index.
      _colours.clear();
      return;
    }
    if (skippedDestination(word)) {
      state.destination = Destination::Skip;
      return;
    }
    if (state.destination == Destination::Skip) return;
    RichCharFormat& f = state.format;
    if (word == "par" || word == "line" || word == "sect" || word == "page") {
      emitSymbol(state, RichTextDocument::kLineBreak);
    } else if (word == "tab") {
      emitSymbol(state, U' ');
    } else if (word == "b") {
      f.bold = on;
    } else if (word == "i") {
      f.italic = on;
    } else if (word == "ul") {
      f.underline = on;
    } else if (word == "ulnone") {
      f.underline = false;
    } else if (word == "cf") {
      const std::size_t index = static_cast<std::size_t>(std::max(number, 0));
      // An index outside the table and an entry without a value both give black.
      f.colour = index < _colours.size() && _colours[index] ? *_colours[index] : pf::Rgb{0, 0, 0};
    } else if (word == "f") {
      f.font = std::clamp(number, 0, 32767);
    } else if (word == "fs") {
      // Sizes are in half points: \fs24 is 12 points, also used when the number is left out, and
      // the range is 1 to 144 points.
      f.size = std::clamp(hasNumber ? number : 24, 2, kMaxSize);
    } else if (word == "plain") {
      f = RichCharFormat{};
    } else if (word == "uc") {
      state.unicodeSkip = std::clamp(number, 0, 10);
    } else if (word == "u") {
      const int code = number < 0 ? number + 65536 : number;
      if (code > 0 && code < 0x110000) emitSymbol(state, static_cast<char32_t>(code));
      // Set even when the code was refused, so the fallback is dropped either way.
      _pendingSkip = state.unicodeSkip;
    } else if (word == "emdash") {
      emitSymbol(state, U'\u2014');
    } else if (word == "endash") {
      emitSymbol(state, U'\u2013');
    } else if (word == "bullet") {
      emitSymbol(state, U'\u2022');
    } else if (const char q = rtf::quoteCharacter(word)) {
      emitSymbol(state, static_cast<char32_t>(q));
    }
  }

  std::string_view _in;
  std::size_t _at = 0;
  std::vector<std::pair<int, std::string>>& _fonts;
  const std::function<void(char32_t, const RichCharFormat&)>& _emit;
  std::vector<std::optional<pf::Rgb>> _colours;
  pf::Rgb _colour{};
  bool _colourSet = false;
  int _fontNumber = -1;
  std::string _fontName;
  int _pendingSkip = 0;
};

// Packs a format into 51 bits: font 0-14, size 15-23, three flags 24-26, then eight bits each for
// red, green and blue from 27, 35 and 43. The clamps in Reader::apply keep font and size within
// their masks, so differing values cannot share a key.
std::uint64_t formatKey(const RichCharFormat& f) {
  return static_cast<std::uint64_t>(f.font & 0x7FFF) | static_cast<std::uint64_t>(f.size & 0x1FF) << 15 |
         static_cast<std::uint64_t>(f.bold) << 24 | static_cast<std::uint64_t>(f.italic) << 25 |
         static_cast<std::uint64_t>(f.underline) << 26 | static_cast<std::uint64_t>(f.colour.r) << 27 |
         static_cast<std::uint64_t>(f.colour.g) << 35 | static_cast<std::uint64_t>(f.colour.b) << 43;
}

}  // namespace

void RichTextDocument::clear() {
  _text.clear();
  _formatOf.clear();
  _formats.clear();
  _fonts.clear();
}

// Returns true for rich text and false for anything else; false is not a failure, because the
// bytes are then loaded as plain text.
bool RichTextDocument::parse(std::string_view bytes) {
  clear();
  std::size_t start = 0;
  while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start]))) ++start;
  std::map<std::uint64_t, std::size_t> known;
  std::size_t last = 0;
  bool haveLast = false;
  const std::function<void(char32_t, const RichCharFormat&)> emit = [&](char32_t c, const RichCharFormat& format) {
    // Neighbouring characters mostly share a format, so the map is searched only when the format
    // changes.
    if (!haveLast || !(_formats[last] == format)) {
      const std::uint64_t key = formatKey(format);
      auto it = known.find(key);
      if (it == known.end() && _formats.size() < kMaxFormats) {
        _formats.push_back(format);
        it = known.emplace(key, _formats.size() - 1).first;
      }
      // When the format table is full, a new format falls back to index 0, and haveLast stays
      // false so that the next character is looked up again.
      last = it != known.end() ? it->second : 0;
      haveLast = it != known.end();
    }
    _text.push_back(c);
    _formatOf.push_back(static_cast<std::uint16_t>(last));
  };
  if (bytes.substr(start, 5) != "{\\rtf") {
    // Plain text shows as it stands.
    const RichCharFormat plain;
    // Reads from the first byte, so leading white space skipped for the header test still shows
    // here.
    for (char c : bytes)
      if (c != '\r') emit(c == '\n' ? kLineBreak : static_cast<char32_t>(static_cast<unsigned char>(c)), plain);
    return false;
  }
  Reader reader(bytes.substr(start), _fonts, emit);
  reader.run();
  return true;
}

const RichCharFormat& RichTextDocument::formatAt(std::size_t index) const {
  static const RichCharFormat none;
  // Positions past the end get the default format, so callers such as linkRun need no check of
  // their own.
  if (index >= _formatOf.size() || _formatOf[index] >= _formats.size()) return none;
  return _formats[_formatOf[index]];
}

std::string RichTextDocument::utf8(std::size_t from, std::size_t count) const {
  std::string out;
  // The count is in characters, not bytes. Comparing i - from instead of adding from and count
  // lets a caller pass npos without overflow.
  for (std::size_t i = from; i < _text.size() && i - from < count; ++i) appendUtf8(out, _text[i]);
  return out;
}

std::string RichTextDocument::face(int font) const {
  // If a number was defined twice, the first definition wins.
  for (const auto& [number, name] : _fonts)
    if (number == font) return name;
  return "Arial";
}

std::size_t RichTextDocument::findWholeWord(std::u32string_view word, std::size_t from) const {
  if (word.empty()) return std::u32string::npos;
  // After a rejected hit the search moves on by one character. For "cat" in "concat cat" the hit
  // at 3 fails because 'n' stands before it, and the one at 7 is returned. Case must match.
  for (std::size_t at = _text.find(word, from); at != std::u32string::npos; at = _text.find(word, at + 1)) {
    const bool leftFree = at == 0 || !isWordCharacter(_text[at - 1]);
    const std::size_t end = at + word.size();
    const bool rightFree = end >= _text.size() || !isWordCharacter(_text[end]);
    if (leftFree && rightFree) return at;
  }
  return std::u32string::npos;
}

void RichTextDocument::replace(std::size_t index, std::size_t count, std::string_view utf8Text) {
  if (index > _text.size()) return;
  count = std::min(count, _text.size() - index);
  // The new text takes the format of the first character it replaces, or of the last character
  // when it is added at the end.
  const std::uint16_t format = index < _formatOf.size() ? _formatOf[index] : (_formatOf.empty() ? 0 : _formatOf.back());
  // In an empty document the index chosen above is 0, which needs an entry to refer to.
  if (_formats.empty()) _formats.push_back(RichCharFormat{});
  std::u32string with;
  for (char32_t c : pf::Font::decode(utf8Text)) with.push_back(c == U'\r' ? U' ' : c);
  _text.replace(index, count, with);
  // The same range is cut from and added to the index array, which keeps it in step with the text.
  // Positions after the edit shift by the difference in length.
  _formatOf.erase(_formatOf.begin() + static_cast<std::ptrdiff_t>(index),
                  _formatOf.begin() + static_cast<std::ptrdiff_t>(index + count));
  _formatOf.insert(_formatOf.begin() + static_cast<std::ptrdiff_t>(index), with.size(), format);
}

// Returns a half-open range around index, empty when there is no link there. A line break ends the
// run, so links on successive lines stay apart.
std::pair<std::size_t, std::size_t> RichTextDocument::linkRun(std::size_t index) const {
  const auto isLinkAt = [&](std::size_t i) {
    return i < _text.size() && _text[i] != kLineBreak && formatAt(i).isLink();
  };
  if (!isLinkAt(index)) return {index, index};
  std::size_t first = index, last = index + 1;
  while (first > 0 && isLinkAt(first - 1)) --first;
  while (isLinkAt(last)) ++last;
  return {first, last};
}

std::vector<LinkRecord> readLinkTable(const std::vector<std::uint8_t>& bytes) {
  std::vector<LinkRecord> table;
  // The division drops an incomplete record at the end. In each record the text starts at 0, the
  // little-endian code at 256 and the argument at 260.
  const std::size_t count = bytes.size() / LinkRecord::kRecordSize;
  table.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = bytes.data() + i * LinkRecord::kRecordSize;
    LinkRecord record;
    record.text = fixedText(r, LinkRecord::kTextSize);
    record.code =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(r[256]) | static_cast<std::uint32_t>(r[257]) << 8 |
                                  static_cast<std::uint32_t>(r[258]) << 16 | static_cast<std::uint32_t>(r[259]) << 24);
    record.argument = fixedText(r + 260, LinkRecord::kTextSize);
    table.push_back(std::move(record));
  }
  return table;
}

std::optional<std::vector<LinkRecord>> loadLinkTable(const std::string& documentPath) {
  std::filesystem::path path(documentPath);
  path.replace_extension(".brl");
  const std::optional<std::vector<std::uint8_t>> bytes = pf::readFileBytes(path);
  // No value means the table could not be read, which differs from a table with no records.
  if (!bytes) return std::nullopt;
  return readLinkTable(*bytes);
}

// Only ASCII letters are folded, so accented ones must match in case. The first equal record wins,
// and the pointer is good only while the table is left unchanged.
const LinkRecord* findLink(const std::vector<LinkRecord>& table, std::string_view text) {
  // The table's texts are 8-bit, the document's UTF-8: compared as characters.
  const auto fold = [](std::string_view s) {
    std::vector<char32_t> out = pf::Font::decode(s);
    for (char32_t& c : out)
      if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
    return out;
  };
  const std::vector<char32_t> wanted = fold(text);
  for (const LinkRecord& record : table)
    if (fold(record.text) == wanted) return &record;
  return nullptr;
}

// Builds the path one element at a time below root and refuses drive or network forms and any
// "..". With root "Help", the argument "\maps\.\a.rtf" splits into "", "maps", "." and "a.rtf",
// giving Help/maps/a.rtf.
std::optional<std::filesystem::path> resolveLinkPath(const std::filesystem::path& root, std::string_view argument) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // A name continues its root ("%s%s"), so one leading separator belongs to it; two begin a
  // network path.
  if (argument.size() >= 2 && separator(argument[0]) && separator(argument[1])) return std::nullopt;
  if (argument.find(':') != std::string_view::npos) return std::nullopt;
  std::filesystem::path out = root;
  std::size_t start = 0;
  bool any = false;
  while (start <= argument.size()) {
    std::size_t end = argument.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = argument.size();
    const std::string_view part = argument.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      out /= std::string(part);
      any = true;
    }
    start = end + 1;
  }
  // An argument such as "" or "\" names nothing below the root, so the root itself is not returned
  // as a target.
  if (!any) return std::nullopt;
  return out;
}
