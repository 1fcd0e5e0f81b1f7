// INI profile files (brix.ini, KOV.ibx, stream.ini, the mission lists) read through the
// profile functions: every section and key the file names, a few the program asks for, in
// the owned, the buffer and the integer forms, the check for damaged files, and the
// kernel's KOV.ibx readers.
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
  std::array<char, 8> small{};
  profileString(section, key, "longer default", small.data(), small.size(), path);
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
  // Every file line is read again for each lookup, so a few sections and keys are enough.
  std::size_t sections = 0, keys = 0;
  for (const std::string& section : profileSectionNames(path)) {
    if (++sections > 4) break;
    for (const std::string& key : profileSectionKeys(section, path)) {
      if (++keys > 8) break;
      readKey(section, key, path);
    }
  }
  (void)profileInt("Config", "Done", 0, path);
  readKey(" Zized ", "FileName", path);
  // The damage check the start-up and the writer make, on the bytes and on the file.
  const std::string problem = profileTextProblem(std::string_view(reinterpret_cast<const char*>(data), size));
  if (problem != profileFileProblem(path)) __builtin_trap();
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
  seeds.add("cut_section.ini", std::string_view("[Config]\nDone=1\n\n[Path]\nAircraftDB_Path=MotionData\n\n[Fl"));
  seeds.add("nul_byte.ini", std::string_view("[RENDER]\nFullScreen=\0\x01\n", 23));
  seeds.add("quotes_crlf.ini", std::string_view("[A]\r\nkey = \"quoted\" \r\n; comment\r\n[b]\r\nKEY='x'\r\nn=-12abc\r\n"));
}
