#include "shell/text_table.h"

#include "kernel/text_table.h"

bool TextTable::load(const std::string& path) {
  for (auto& l : _lines) l.clear();
  std::size_t next = 0;
  // Only the line end goes: a last line without one keeps its last character.
  return readTextTableLines(path, _maxLength, _lines.size(), [&](const TextTableLine& line) {
    _lines[next++] = line.text;
    return true;
  });
}

const std::string& TextTable::line(std::size_t i) const {
  static const std::string empty;
  return i < _lines.size() ? _lines[i] : empty;
}
