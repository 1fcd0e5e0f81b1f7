// The rich-text documents and their link tables: the reader keeps one format per character
// whatever the bytes, a link run stays inside the text, the header mark is replaced in place,
// and a link table holds size / 516 records with texts inside their 256 bytes.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "menu/rich_text.h"
#include "menuwriters/briefing_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RichTextDocument document;
  document.parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t length = document.text().size();
  for (std::size_t i = 0; i < length; ++i) {
    const auto [first, last] = document.linkRun(i);
    if (first > i || last > length || (first != last && (last <= i || !document.formatAt(i).isLink()))) std::abort();
  }
  if (const std::size_t at = document.findWholeWord(U"<header>"); at != std::u32string::npos) {
    document.replace(at, 8, "Mission 1");
    if (document.text().size() != length - 8 + 9) std::abort();
  }
  (void)document.utf8(0, document.text().size());

  const std::vector<LinkRecord> table = readLinkTable(std::vector<std::uint8_t>(data, data + size));
  if (table.size() != size / LinkRecord::kRecordSize) std::abort();
  for (const LinkRecord& r : table)
    if (r.text.size() > LinkRecord::kTextSize || r.argument.size() > LinkRecord::kTextSize) std::abort();
  // A resolved link path stays under its root.
  for (const LinkRecord& r : table)
    if (const auto path = resolveLinkPath("root", r.argument)) {
      if (*path->begin() != "root") std::abort();
      for (const auto& part : *path)
        if (part == "..") std::abort();
    }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("briefing.rtf", menuwriters::briefingDocument("<header>", {"Strike [the convoy] at \\'e9 dawn."}));
  seeds.add("groups.rtf", std::string_view("{\\rtf1{\\*\\generator x}{\\colortbl;\\red255\\green255\\blue0;}"
                                           "{\\ul\\cf1 link}\\u8364?\\uc2\\u65? ab\\par}"));
  seeds.add("links.brl", menuwriters::linkTableBytes({{"the convoy", 1, "\\Avi\\intro.avi"}, {"..", 3, "..\\x"}}));
}
