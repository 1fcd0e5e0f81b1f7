// The key-label font "Fnt\key.fnt" as installFont reads it, and text drawn with it.
#include "fuzz_target.h"
#include "menu/menu_utils.h"
#include "menuwriters/menu_writers.h"

// The input is installed as a font from a scratch file, used if it was accepted, and removed
// again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("key.fnt", data, size);
  if (std::shared_ptr<KeyFont> font = installFont(path)) {
    kov::platform::Surface target(40, 12, kov::platform::PixelFormat::RGB565);
    // The text starts left of the surface and ends with two bytes outside printable ASCII.
    font->drawText(target, -3, 2, "F1 Esc ~\x7f\xff", {0, 255, 0});
    (void)font->textWidth("Shift+F12");
  }
  // Every input uses the same path, so the font is removed before the next one, whether or not it
  // was installed.
  removeFont(path);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("key.fnt", menuwriters::keyFontBytes("key"));
  seeds.add("tall.fnt", menuwriters::keyFontBytes("key", 20));
  seeds.add("other.fnt", menuwriters::keyFontBytes("other"));
}
