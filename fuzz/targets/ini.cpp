// INI profile files (brix.ini, KOV.ibx, stream.ini, the mission lists) read through the
// profile functions: every section and key the file names, a few the program asks for, in
// the owned, the buffer and the integer forms, and the kernel's KOV.ibx readers.
#include <array>

#include "fuzz_target.h"
#include "kernel/settings.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace {

void readKey(const std::string& section, const std::string& key, const std::string& path) {
  using namespace kov::platform;
  const std::string value = profileString(section, key, "default", path);
  (void)parseProfileInt(value);
  (void)profileInt(section, key, -7, path);
  std::array<char, 8> small{};
  profileString(section, key, "longer default", small.data(), small.size(), path);
  (void)profileString(section, key, "", path, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kov::platform;
  static const bool rooted = [] {
    PathService::instance().setRoot(fuzz::scratchFolder());
    return true;
  }();
  (void)rooted;
  const std::string path = fuzz::writeInput("KOV.ibx", data, size);
  std::size_t keys = 0;
  for (const std::string& section : profileSectionNames(path)) {
    for (const std::string& key : profileSectionKeys(section, path)) {
      if (++keys > 64) break;
      readKey(section, key, path);
    }
  }
  readKey("Zized", "FileName", path);
  readKey("RENDER", "DeviceDetect ", path);
  readKey(" Terrain ", "PlaneScalePR", path);
  // The kernel's readers of the main settings file in the root folder.
  releaseProfileTable();
  (void)getProfileInt("Config", "Done", 0);
  (void)getProfileFloat("MISC", "CD_INTERVAL", 0.25f);
  (void)getProfileStdString("Scenario", "MissionsIniFile", "none");
  releaseProfileTable();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (const char* name : {"brix.ini", "KOV.ibx", "stream.ini"}) seeds.add(name, fuzz::contentFile(name));
  seeds.add("quotes_crlf.ini", std::string_view("[A]\r\nkey = \"quoted\" \r\n; comment\r\n[b]\r\nKEY='x'\r\nn=-12abc\r\n"));
}
