// The pilot roster Pilots\dat.dat: any file gives names and callsigns that end within their
// fields, and the roster window built over it names a current pilot inside the roster.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "menu/pilot_roster.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RosterFile file = parseRoster(std::vector<std::uint8_t>(data, data + size));
  for (const PilotRecord& p : file.pilots)
    if (strnlen(p.name.data(), p.name.size()) >= p.name.size() ||
        strnlen(p.callsign.data(), p.callsign.size()) >= p.callsign.size())
      std::abort();
  const std::filesystem::path folder = fuzz::scratchFolder() / "Pilots";
  std::filesystem::create_directories(folder);
  fuzz::writeInput("Pilots/dat.dat", data, size);
  CPilotRoster roster(folder);
  if (!roster.pilots().empty() && !roster.current()) std::abort();
  if (roster.nextPilotId() < CPilotRoster::kFirstId) std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  RosterFile file;
  file.current = 1;
  for (const char* name : {"Ann", "Bob"}) {
    PilotRecord p;
    p.setName(name);
    p.setCallsign(std::string(name) + "cat");
    p.id = 14 + static_cast<std::uint32_t>(file.pilots.size());
    p.photo = file.pilots.empty() ? 3 : p.id;
    file.pilots.push_back(p);
  }
  seeds.add("two.dat", rosterBytes(file));
  file.current = 9;
  seeds.add("badindex.dat", rosterBytes(file));
  seeds.add("indexonly.dat", rosterBytes(RosterFile{}));
}
