#include "shell/text_table.h"

#include <fstream>

bool TextTable::load(const std::string& path) {
  for (auto& l : _lines) l.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string raw;
  for (auto& l : _lines) {
    if (!std::getline(in, raw)) break;
    // Only the line end goes: a last line without one keeps its last character.
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
    l = raw.substr(0, _maxLength);
  }
  return true;
}

const std::string& TextTable::line(std::size_t i) const {
  static const std::string empty;
  return i < _lines.size() ? _lines[i] : empty;
}
