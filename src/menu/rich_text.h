// The front end's rich-text documents: a reader of the part of the Rich Text Format the
// briefing and reference texts use (groups, the font and colour tables, f, fs, b, i, ul,
// ulnone, cf, plain, par, line, tab, hexadecimal, Unicode and quote escapes; other
// destinations are skipped), the document as text with a format per character, whole-word
// find and replace, and the link tables ".brl" beside the documents with the file paths
// their arguments name.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"

// The escapes the credits text shares with the documents.
namespace rtf {
int hexDigit(char c);
// A character code 0..255 (Windows-1252 as Latin-1) in UTF-8.
std::string latin1(int code);
// The character a quote control word stands for ("ldblquote" ...), 0 for another word.
char quoteCharacter(std::string_view word);
}  // namespace rtf

struct RichCharFormat {
  int font = 0;   // index into the font table
  int size = 24;  // half points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  kov::platform::Rgb colour{0, 0, 0};
  bool operator==(const RichCharFormat&) const = default;
  // A link is underlined yellow text.
  bool isLink() const { return underline && colour == kov::platform::Rgb{255, 255, 0}; }
};

class RichTextDocument {
 public:
  static constexpr char32_t kLineBreak = U'\n';
  // Nesting deeper than this is not followed (the text inside is still read).
  static constexpr int kMaxDepth = 64;

  // Reads a document from its bytes; false (and the document empty) when they do not
  // begin a rich-text group.
  bool parse(std::string_view bytes);
  void clear();

  // The text as code points, paragraphs and line breaks as kLineBreak.
  const std::u32string& text() const { return _text; }
  const RichCharFormat& formatAt(std::size_t index) const;
  std::string utf8(std::size_t from, std::size_t count) const;
  // Font table: the face of a font number ("Arial" when the table does not name it).
  std::string face(int font) const;

  // The first place of word at or after from whose neighbours are neither letters, digits
  // nor underscores; npos when there is none.
  std::size_t findWholeWord(std::u32string_view word, std::size_t from = 0) const;
  // Replaces count characters at index by a UTF-8 text, in the format of the first replaced
  // character.
  void replace(std::size_t index, std::size_t count, std::string_view utf8Text);
  // The run of link characters around index: [first, last); empty when index is no link.
  std::pair<std::size_t, std::size_t> linkRun(std::size_t index) const;

 private:
  void append(char32_t c, const RichCharFormat& format);
  std::size_t formatIndex(const RichCharFormat& format);

  std::u32string _text;
  std::vector<std::uint16_t> _formatOf;
  std::vector<RichCharFormat> _formats;
  std::vector<std::pair<int, std::string>> _fonts;
};

// One record of a link table: link text, code and argument text.
struct LinkRecord {
  static constexpr std::size_t kTextSize = 256;
  static constexpr std::size_t kRecordSize = 516;
  std::string text;
  std::int32_t code = 0;
  std::string argument;
};

// The records of a link table's bytes: size / 516 records, a partial one at the end left
// out; each text ends at its terminator or at the end of its 256 bytes.
std::vector<LinkRecord> readLinkTable(const std::vector<std::uint8_t>& bytes);
// The link table beside a document: same folder and base name, extension "brl"; nothing
// when it cannot be read.
std::optional<std::vector<LinkRecord>> loadLinkTable(const std::string& documentPath);
// The first record whose link text equals text without regard to case; null when none.
const LinkRecord* findLink(const std::vector<LinkRecord>& table, std::string_view text);

// The file a link's argument names under root, whose name it continues ("\" or "/"
// separated; empty and "." parts dropped). Refused: a drive or other colon, a network path
// (two leading separators), a ".." part and a name of no parts.
std::optional<std::filesystem::path> resolveLinkPath(const std::filesystem::path& root, std::string_view argument);
