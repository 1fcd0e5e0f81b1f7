// The reference database refers.ref: whatever the bytes, the entries read fit in the file,
// keep to their fields and name nothing outside their roots.
#include <cstdlib>
#include <span>

#include "fuzz_target.h"
#include "menu/reference_file.h"
#include "menuwriters/reference_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entries = parseReferenceFile(std::span<const std::uint8_t>(data, size));
  if (size < 4 ? !entries.empty() : entries.size() > (size - 4) / ReferenceEntry::kSize) std::abort();
  for (const ReferenceEntry& e : entries) {
    if (e.title.size() > ReferenceEntry::kTitleSize || e.name.size() > ReferenceEntry::kNameSize ||
        e.model.size() > ReferenceEntry::kModelSize)
      std::abort();
    if (!isRelativeReferenceName(e.name)) std::abort();
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const auto demo = menuwriters::demoReferenceEntries();
  seeds.add("demo.ref", menuwriters::referenceFileBytes(demo));
  seeds.add("one.ref", menuwriters::referenceFileBytes({demo.front()}));
  seeds.add("empty.ref", menuwriters::referenceFileBytes({}));
}
