// The general form of the program's text tables (.trx): plain 8-bit text read one line at
// a time, the line end (LF or CR LF) removed. Every read is bounded: a line longer than the
// reader's cap keeps its first maxLineLength characters (the rest of the line is skipped,
// never stored) and is reported as cut, and no more than maxLines lines are read.
// Token readers for the columns of a line stand in kernel/settings.h.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TextTableLine {
  std::string text;
  bool cut = false;  // the line was longer than the cap
};

// Calls onLine for each line in file order until it returns false or maxLines lines were
// read. False when the file cannot be opened.
bool readTextTableLines(const std::string& path, std::size_t maxLineLength, std::size_t maxLines,
                        const std::function<bool(const TextTableLine&)>& onLine);

// Lines that carry no entry in tables with comments: empty ones and those starting with ";".
bool isTextTableComment(std::string_view line);

// The blank- or tab-separated words of a line: at most maxWords; when rest is given, the
// text after the blanks that follow the last word read goes there (the remainder column).
std::vector<std::string_view> splitTextTableWords(std::string_view line, std::size_t maxWords,
                                                  std::string_view* rest = nullptr);
