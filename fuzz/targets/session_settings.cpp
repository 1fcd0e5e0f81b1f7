// The host's session settings (packet type 38) as a client reads them: whatever the peer
// sends, the texts stay within their fields and what was read writes back to the same
// settings.
#include <span>

#include "fuzz_target.h"
#include "net/connection_library.h"

namespace {
using namespace kov::net;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<SessionSettings> settings = parseSettingsPayload(std::span(data, size));
  if (!settings) return 0;
  if (settings->title.size() >= SessionSettings::kTitleBytes || settings->text.size() >= SessionSettings::kTextBytes)
    __builtin_trap();
  if (parseSettingsPayload(settingsPayload(*settings)) != settings) __builtin_trap();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  SessionSettings settings;
  settings.flags = 5;
  settings.words[0] = 300;
  settings.title = "Evening raid";
  settings.text = "Guns only";
  seeds.add("written", settingsPayload(settings));
  settings.title.assign(100, 't');
  settings.text.assign(400, 'x');
  seeds.add("long_texts", settingsPayload(settings));
}
