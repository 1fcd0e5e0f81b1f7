/*
 * Reads a file in blocks of 4096 bytes and cuts it into lines for a callback, bounding both the
 * stored length and the number of lines, with two helpers for the text of one line. The words and
 * remainder that the splitter returns are views into the caller's line, so they last only as long
 * as that text does.
 */
#include "kernel/text_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
bool isSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool readTextTableLines(const std::string& path, std::size_t maxLineLength, std::size_t maxLines,
                        const std::function<bool(const TextTableLine&)>& onLine) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  TextTableLine line;
  std::size_t count = 0;
  bool pending = false;  // characters of a line without its end yet
  // The CR goes before the length is judged. With a cap of 4, "abcd" plus CR LF stores five
  // characters, loses the CR and stays whole, while "abcde" is trimmed to "abcd" and marked cut.
  const auto finish = [&]() {
    if (!line.cut && !line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    if (line.text.size() > maxLineLength) {
      line.text.resize(maxLineLength);
      line.cut = true;
    }
    ++count;
    const bool more = onLine(line);
    line = TextTableLine{};
    pending = false;
    return more && count < maxLines;
  };
  // finish() checks the count only after delivering a line, so a limit of zero has to stop here.
  if (maxLines == 0) return true;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!finish()) return true;
        continue;
      }
      pending = true;
      // One more than the cap is kept for a CR that may end the line.
      if (line.text.size() < maxLineLength + 1)
        line.text.push_back(c);
      else
        line.cut = true;
    }
  }
  // Delivers a last line that has no LF; after a closing LF nothing is pending and no extra empty
  // line appears.
  if (pending) finish();
  return true;
}

bool isTextTableComment(std::string_view line) { return line.empty() || line.front() == ';'; }

// With maxWords 2, "A  B C D" gives "A" and "B", and rest becomes "C D" with its inner blanks
// kept.
std::vector<std::string_view> splitTextTableWords(std::string_view line, std::size_t maxWords,
                                                  std::string_view* rest) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  const auto skip = [&] {
    while (at < line.size() && isSeparator(line[at])) ++at;
  };
  skip();
  while (words.size() < maxWords && at < line.size()) {
    const std::size_t start = at;
    while (at < line.size() && !isSeparator(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
    skip();
  }
  if (rest) *rest = line.substr(std::min(at, line.size()));
  return words;
}
