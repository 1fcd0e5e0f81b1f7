/*
 * Reads and writes settings by parsing the whole file afresh on each call; no parsed form is kept
 * between calls. Readers and writer share one line splitter, one header test and one key test, so
 * they agree on what counts as a section or a setting. Value reads go through a single lookup that
 * asks the values held in memory first and the file second, while listings and writes look at the
 * file alone. The held map is the state shared between calls, and its mutex guards every access.
 */
#include "platform/ini.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/file_io.h"
#include "platform/notice.h"
#include "platform/text.h"

namespace kov::platform {
namespace {

std::string_view trim(std::string_view s) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The lines without their CR LF or LF; *crlf tells which ending the text uses.
std::vector<std::string> splitLines(std::string_view text, bool* crlf) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // A last line without a newline gives npos: substr then takes the rest and the text is
    // emptied. A final newline adds no empty line, so "a\r\nb\n" gives "a" and "b".
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      // Only ever set to true, so the caller must start it at false.
      if (crlf) *crlf = true;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> readLines(const std::string& file, bool* crlf) {
  const std::optional<std::string> text = readFileText(file);
  return text ? splitLines(*text, crlf) : std::vector<std::string>();
}

// Section header name of a line, or false when the line is no header.
bool sectionOf(std::string_view line, std::string_view* name) {
  line = trim(line);
  // The size test also covers a blank line, where front() would be undefined. Text after the first
  // ']' is ignored: "[ Main ] x" names "Main".
  if (line.size() < 2 || line.front() != '[') return false;
  auto close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = trim(line.substr(1, close - 1));
  return true;
}

// Key and value of a line, or false for comments and lines without '='.
bool keyValueOf(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Quotes stay on the
  // value here; lookup strips them.
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = trim(line.substr(0, eq));
  *value = trim(line.substr(eq + 1));
  return true;
}

// Values held in memory for files that could not take them (see holdProfileString),
// keyed by file and by section and key in lower case.
struct HeldValues {
  std::mutex mutex;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
};

HeldValues& held() {
  static HeldValues h;
  return h;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the cast
  // to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects section and key already trimmed, as lookup passes them. The file name is compared
// exactly, so a value is found only under the same spelling of the path it was held with.
bool heldValue(std::string_view section, std::string_view key, const std::string& file, std::string* out) {
  HeldValues& h = held();
  std::lock_guard lock(h.mutex);
  if (h.values.empty()) return false;
  auto it = h.values.find({file, lower(section), lower(key)});
  if (it == h.values.end()) return false;
  *out = it->second;
  return true;
}

// Finds a key's value in the first section of that name; true when found.
bool lookup(std::string_view section, std::string_view key, const std::string& file, std::string* out) {
  section = trim(section);
  key = trim(key);
  // A held value wins over the file and is returned as it was stored, without the trimming and
  // unquoting below.
  if (heldValue(section, key, file, out)) return true;
  bool inSection = false;
  for (const std::string& line : readLines(file, nullptr)) {
    std::string_view name;
    if (sectionOf(line, &name)) {
      if (inSection) return false;  // only the first section of that name counts
      inSection = equalsNoCase(name, section);
      continue;
    }
    if (!inSection) continue;
    std::string_view k, v;
    if (keyValueOf(line, &k, &v) && equalsNoCase(k, key)) {
      // Runs after trimming, so blanks inside the quotes survive. The size test keeps a lone quote
      // character from counting as both ends of a pair.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      *out = std::string(v);
      // The first matching key wins; a repeat further down is never reached.
      return true;
    }
  }
  return false;
}

}  // namespace

std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const std::string& file, std::size_t maxLength) {
  std::string value;
  // The default stands in only when the key is not found: a line "key=" yields an empty string
  // instead.
  if (!lookup(section, key, file, &value)) value = std::string(trim(defaultValue));
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

std::size_t profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          char* buffer, std::size_t bufferSize, const std::string& file) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  // Asking for one character less than the buffer holds leaves room for the terminator written
  // below.
  std::string value = profileString(section, key, defaultValue, file, bufferSize - 1);
  std::memcpy(buffer, value.data(), value.size());
  buffer[value.size()] = '\0';
  return value.size();
}

int parseProfileInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i++] - '0');
    // Capping after each digit keeps the next multiplication by ten far inside long long, however
    // many digits follow. "99999999999" stops at 4294967295, which the final cast turns into -1.
    if (value > std::numeric_limits<unsigned int>::max()) value = std::numeric_limits<unsigned int>::max();
  }
  if (negative) value = -value;
  // Windows keeps the low 32 bits of the number it read.
  return static_cast<int>(static_cast<unsigned int>(value));
}

int profileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& file) {
  std::string value;
  // A key that is there with an empty or non-numeric value gives 0, not the default.
  if (!lookup(section, key, file, &value)) return defaultValue;
  return parseProfileInt(value);
}

bool writeProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file) {
  section = trim(section);
  key = trim(key);
  const std::optional<std::string> old = readFileText(file);
  // What did not read as settings is not ours to add to: the player may still want it.
  if (old && !profileTextProblem(*old).empty()) return false;
  bool crlf = false;
  std::vector<std::string> lines = old ? splitLines(*old, &crlf) : std::vector<std::string>();
  const std::string newLine = std::string(key) + "=" + std::string(value);

  bool inSection = false;
  std::ptrdiff_t sectionEnd = -1;  // index after the last key line of the section
  bool done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string_view name;
    if (sectionOf(lines[i], &name)) {
      // The next header ends the first matching section, so the key is added there even if a later
      // section of the same name has it.
      if (inSection) break;
      inSection = equalsNoCase(name, section);
      if (inSection) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
      continue;
    }
    if (!inSection) continue;
    std::string_view k, v;
    if (keyValueOf(lines[i], &k, &v)) {
      if (equalsNoCase(k, key)) {
        // v still has its quotes, so a value differing from the file only by quotes counts as a
        // change and is written.
        if (v == trim(value)) return true;  // nothing changes, so nothing is written
        lines[i] = newLine;
        done = true;
      }
      sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    } else if (!trim(lines[i]).empty()) {
      // Comments and other text move the insertion point, blank lines do not. For "[A]", "x=1",
      // "", "[B]" it ends at 2, so a new key lands above the blank line that separates the
      // sections.
      sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    }
  }
  if (!done) {
    if (sectionEnd >= 0) {
      lines.insert(lines.begin() + sectionEnd, newLine);
    } else {
      std::string header;
      header.reserve(section.size() + 2);
      header.append(1, '[').append(section).append(1, ']');
      lines.push_back(std::move(header));
      lines.push_back(newLine);
    }
  }
  std::string text;
  // One CR LF line in the old text gives every line CR LF, so mixed endings come out uniform, and
  // the last line gains an ending if it had none.
  for (const std::string& line : lines) text.append(line).append(crlf ? "\r\n" : "\n");
  return writeFileBytes(file, text);
}

// Bytes are checked before lines, so a binary file is reported by its first control byte. Byte
// positions count from 0, line numbers from 1.
std::string profileTextProblem(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return "holds a NUL byte (byte " + std::to_string(i) + ")";
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return std::string("holds the control byte ") + hex + " (byte " + std::to_string(i) + ")";
    }
  }
  bool anySection = false, anySetting = false;
  const std::vector<std::string> lines = splitLines(text, nullptr);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.find(']') == std::string_view::npos)
        return "line " + std::to_string(i + 1) + " opens a section name without closing it";
      anySection = true;
    } else {
      // Any other text counts as a setting, even without '=', so a plain text file with no header
      // is refused.
      anySetting = true;
    }
  }
  if (anySetting && !anySection) return "holds no [section]";
  return {};
}

std::string profileFileProblem(const std::string& file) {
  const std::optional<std::string> text = readFileText(file);
  return text ? profileTextProblem(*text) : std::string();
}

bool reportDamagedSettingsFile(const std::string& file, std::initializer_list<std::string_view> knownSections,
                               std::string_view remedy) {
  const std::optional<std::string> text = readFileText(file);
  if (!text) return false;
  std::string cause = profileTextProblem(*text);
  // An empty list skips this check, which also makes reading its first element below valid. With a
  // list, an empty file is reported too, because it holds none of the sections.
  if (cause.empty() && knownSections.size() > 0) {
    bool known = false;
    for (const std::string& line : splitLines(*text, nullptr)) {
      std::string_view name;
      if (!sectionOf(line, &name)) continue;
      for (std::string_view section : knownSections) known = known || equalsNoCase(name, section);
    }
    if (!known) cause = "no [" + std::string(*knownSections.begin()) + "] section";
  }
  if (cause.empty()) return false;
  reportFileProblem(file, cause + ": the file is damaged or not a settings file; " + std::string(remedy));
  return true;
}

// Lists keys as spelled in the file, repeats included. Values held in memory add no keys here.
std::vector<std::string> profileSectionKeys(std::string_view section, const std::string& file) {
  std::vector<std::string> keys;
  section = trim(section);
  bool inSection = false;
  for (const std::string& line : readLines(file, nullptr)) {
    std::string_view name;
    if (sectionOf(line, &name)) {
      if (inSection) break;
      inSection = equalsNoCase(name, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && keyValueOf(line, &k, &v)) keys.emplace_back(k);
  }
  return keys;
}

// A section that appears twice is listed twice, though reads use only the first.
std::vector<std::string> profileSectionNames(const std::string& file) {
  std::vector<std::string> names;
  for (const std::string& line : readLines(file, nullptr)) {
    std::string_view name;
    if (sectionOf(line, &name)) names.emplace_back(name);
  }
  return names;
}

void holdProfileString(std::string_view section, std::string_view key, std::string_view value, const std::string& file) {
  HeldValues& h = held();
  std::lock_guard lock(h.mutex);
  // Names are trimmed and lowered just as lookup and heldValue do, or the value would never be
  // found. Holding the same key again replaces the value.
  h.values[{file, lower(trim(section)), lower(trim(key))}] = std::string(value);
}

void releaseHeldProfileStrings() {
  HeldValues& h = held();
  std::lock_guard lock(h.mutex);
  h.values.clear();
}

}  // namespace kov::platform
