// Fixed-size text fields of the front end's records: zero-padded, read up to the first zero
// and never past the field's end, written cut to leave room for the terminator.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

template <std::size_t N>
std::string fixedFieldText(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

template <std::size_t N>
void setFixedField(std::array<char, N>& field, const std::string& text) {
  field.fill(0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}
