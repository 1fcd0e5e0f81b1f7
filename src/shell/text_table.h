// The fixed-size text tables of the shell (msgs.trx, keys.trx): a number of lines of a
// bounded length each. A line loses its line end (CR, LF) only; lines past the end of the
// file, and every line of a missing file, stay empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TextTable {
 public:
  TextTable(std::size_t lineCount, std::size_t maxLineLength)
      : _lines(lineCount), _maxLength(maxLineLength) {}
  // Reads the file; false when it cannot be opened (all lines then empty).
  bool load(const std::string& path);
  // Line i, or an empty text for an index outside the table.
  const std::string& line(std::size_t i) const;
  std::size_t size() const { return _lines.size(); }

 private:
  std::vector<std::string> _lines;
  std::size_t _maxLength;
};
