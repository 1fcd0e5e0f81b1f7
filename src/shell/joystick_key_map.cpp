/*
 * Reads joystick button assignments from text files into the key table. The folder search gathers
 * the files by their ending, sorts them and hands the text of each to the parser, which compares
 * the first line with the product name and answers whether the map applied. The first map that
 * applies ends the search, so the name order decides between files that would both match. A map
 * that does not match leaves the table as it was.
 */
#include "shell/joystick_key_map.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/input_devices.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace {

constexpr std::size_t kMaxNameLength = 255;

// The next line without its line end; only CR and LF are cut, so the last line of a file
// without a final newline keeps all its characters.
std::string_view nextLine(std::string_view* text) {
  const std::size_t end = text->find('\n');
  std::string_view line = text->substr(0, end);
  *text = end == std::string_view::npos ? std::string_view{} : text->substr(end + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// A decimal number at the start of the line after blanks, as a line of digits is read;
// nothing when the line does not start with one.
bool leadingNumber(std::string_view line, long* out) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // std::from_chars takes a minus sign but no plus, so the plus is cut first.
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  long value = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc()) return false;
  *out = value;
  return true;
}

bool endsWithJoyNoCase(const std::string& name) {
  return name.size() >= 4 && kov::platform::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".JOY");
}

}  // namespace

bool applyJoystickKeyMap(std::string_view mapText, const std::string& productName, KeyTable* table) {
  std::string_view text = mapText.substr(0, std::min(mapText.size(), kMaxJoystickKeyMapBytes));
  std::string_view name = nextLine(&text).substr(0, kMaxNameLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  // An empty first line occurs in any product name, so such a map matches.
  if (productName.find(name) == std::string::npos) return false;
  for (KeyAssignment& entry : *table) entry.joystickButton = -1;
  // The button number counts lines, not assignments: after the name, the lines "5", blank and "12"
  // give button 0 to entry 5, nothing to button 1, and button 2 to entry 12. When two lines name
  // the same entry, the later button stays.
  for (int button = 0; button < kov::platform::kJoystickButtonCount && !text.empty(); ++button) {
    long entry = 0;
    if (!leadingNumber(nextLine(&text), &entry)) continue;
    if (entry >= 1 && entry <= static_cast<long>(kKeyTableSize)) (*table)[static_cast<std::size_t>(entry - 1)].joystickButton = button;
  }
  return true;
}

bool loadJoystickKeyMapFrom(const std::string& joyFolder, const std::string& productName, KeyTable* table) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened sets ec, which skips the loop, so the caller gets false and no
  // exception.
  for (std::filesystem::directory_iterator it(joyFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (endsWithJoyNoCase(it->path().filename().string())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      kov::platform::traceMessage("CDirectInput::loadJoystickKeyMap -- couldn't open joy-file\n");
      return false;
    }
    std::string text(kMaxJoystickKeyMapBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (applyJoystickKeyMap(text, productName, table)) return true;
  }
  return false;
}
