// The credits' text (a small subset of the Rich Text Format) and their 8-bit pictures: the
// reader keeps to its tables whatever the bytes, and a picture is read whole or refused.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "menu/credits_wnd.h"
#include "menuwriters/menu_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CreditsText text;
  text.parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (text.segments().size() > static_cast<std::size_t>(CreditsText::kMaxSegments) ||
      text.styles().size() > static_cast<std::size_t>(CreditsText::kMaxStyles) || text.fontCount() > CreditsText::kMaxFonts)
    std::abort();
  for (const CreditsSegment& s : text.segments())
    if (s.style < 0 || static_cast<std::size_t>(s.style) >= std::max<std::size_t>(1, text.styles().size())) std::abort();
  CreditsPicture picture;
  if (picture.read(std::vector<std::uint8_t>(data, data + size)) &&
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("credits.trx", menuwriters::creditsText());
  seeds.add("escapes.trx", std::string_view("{\\fonttbl{\\f0 Arial;}}\r\n\\f0\\b Hello \\'e9\\ldblquote x\\line\r\n}\r\nz\r\n"));
  const std::vector<std::uint8_t> picture = menuwriters::creditsPictureBytes(1);
  seeds.add("cr1.bmp", picture);
}
