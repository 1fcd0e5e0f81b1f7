/*
 * Parses a reference database held in memory and supplies the order its entries are sorted in. The
 * parser takes as many whole records as the bytes allow, cuts each into fixed fields and keeps an
 * entry only if its paths pass the name check. Nothing is stored between calls, and short input
 * gives fewer entries, not an error.
 */
#include "menu/reference_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Does no bounds check: the caller must ensure that at + 3 lies inside the span.
std::uint32_t readWord(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The text of a field: up to its zero byte or the field's end.
std::string fieldText(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

}  // namespace

bool isRelativeReferenceName(const std::string& name) {
  if (name.empty()) return false;
  if (name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos) return false;
  // ".." as a whole path element climbs out of the root.
  std::size_t start = 0;
  // Running to start == size also tests the element after the last separator. For "a\.." the
  // elements are "a" and "..", so it is refused, while "a..b" is one element and passes.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::vector<ReferenceEntry> parseReferenceFile(std::span<const std::uint8_t> bytes) {
  std::vector<ReferenceEntry> out;
  if (bytes.size() < 4) return out;
  // A file of 1132 bytes holds (1132 - 4) / 564 = 2 entries, so a stored count of 5 is cut to 2.
  const std::size_t fits = (bytes.size() - 4) / ReferenceEntry::kSize;
  const std::size_t count = std::min<std::size_t>(readWord(bytes, 0), fits);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto e = bytes.subspan(4 + i * ReferenceEntry::kSize, ReferenceEntry::kSize);
    ReferenceEntry r;
    r.title = fieldText(e.subspan(0, ReferenceEntry::kTitleSize));
    r.name = fieldText(e.subspan(ReferenceEntry::kNameOffset, ReferenceEntry::kNameSize));
    r.model = fieldText(e.subspan(ReferenceEntry::kModelOffset, ReferenceEntry::kModelSize));
    const std::size_t f = ReferenceEntry::kFlagsOffset;
    r.ownForces = static_cast<std::int32_t>(readWord(e, f));
    r.enemy = static_cast<std::int32_t>(readWord(e, f + 4));
    r.category = static_cast<std::int32_t>(readWord(e, f + 8));
    r.spare = readWord(e, f + 12);
    // The model may be empty, but an empty name fails the check and drops the entry.
    if (!isRelativeReferenceName(r.name) || (!r.model.empty() && !isRelativeReferenceName(r.model))) continue;
    out.push_back(std::move(r));
  }
  return out;
}

bool referenceTitleLess(const ReferenceEntry& a, const ReferenceEntry& b) {
  return std::lexicographical_compare(a.title.begin(), a.title.end(), b.title.begin(), b.title.end(),
                                      [](char x, char y) {
                                        // std::tolower needs a value in the unsigned char range,
                                        // so titles with bytes above 0x7F must be cast first.
                                        return std::tolower(static_cast<unsigned char>(x)) <
                                               std::tolower(static_cast<unsigned char>(y));
                                      });
}
