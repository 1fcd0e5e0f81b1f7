// The shell's text tables (Menu\Txt\msgs.trx, keys.trx) and the closing credits text, read
// as the shell and the credits window read them, and every line taken apart with the
// kernel's token readers of .trx lines.
#include "fuzz_target.h"
#include "kernel/settings.h"
#include "menu/credits_wnd.h"
#include "shell/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("msgs.trx", data, size);
  TextTable table(64, 80);
  table.load(path);
  std::size_t total = 0;
  for (std::size_t i = 0; i <= table.size(); ++i) {
    const std::string& line = table.line(i);
    total += line.size();
    const char* p = line.c_str();
    for (int token = 0; p && *p && token < 32; ++token) {
      int number = 0;
      float real = 0;
      char word[16];
      switch (token % 3) {
        case 0: p = parseIntToken(p, &number); break;
        case 1: p = parseFloatToken(p, &real); break;
        default: p = readWordToken(skipBlanks(p), word, sizeof word); break;
      }
    }
  }
  CCreditsWnd credits(nullptr, path, 40, "", nullptr);
  (void)total;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (const char* name : {"msgs.trx", "keys.trx"}) seeds.add(name, fuzz::contentFile(std::string("Menu/Txt/") + name));
  seeds.add("crlf.trx", std::string_view("First line\r\nSecond\r\n\r\nlast without end"));
}
