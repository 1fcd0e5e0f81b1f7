// Received announcement datagrams of both transports: the UDP form and the SAP form, and
// the announcement name each carries, read within its 48 bytes.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "net/net_announce.h"
#include "net/net_names.h"

namespace {

using namespace kov::net;

// Traps if a name that parses yields a game id or session name over 29 characters. A name that
// does not parse is accepted.
void checkName(const AnnouncementName& name) {
  const auto parsed =
      parseAnnouncementName(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  if (parsed && (parsed->gameId.size() > 29 || parsed->sessionName.size() > 29)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same bytes go to both datagram parsers and then straight to the name parser, so one input
  // can exercise all three whichever form it was made for.
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto udp = parseAnnouncementDatagram(bytes)) checkName(udp->name);
  if (const auto sap = parseSapDatagram(bytes)) checkName(sap->announcement.name);
  (void)parseAnnouncementName(bytes);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const AnnouncementName name = makeAnnouncementName("Dogfight", kNetGameId);
  // One seed for each datagram type, with the type's number in its name to keep the names
  // distinct.
  for (const std::uint16_t type : {kDatagramQuery, kDatagramAnnouncement, kDatagramFinalAnnouncement}) {
    const auto datagram = buildAnnouncementDatagram(Announcement{type, name});
    seeds.add("udp_" + std::to_string(type), std::vector<std::uint8_t>(datagram.begin(), datagram.end()));
  }
  IpxAddress address;
  address.node = {1, 2, 3, 4, 5, 6};
  seeds.add("sap_announcement", buildSapAnnouncement(name, address, false));
  // Forty letters exceed the 29 that checkName allows, so this seed starts from an overlong
  // session name.
  seeds.add("sap_final", buildSapAnnouncement(makeAnnouncementName(std::string(40, 'n'), kNetGameId), address, true));
  seeds.add("sap_query", buildSapQuery());
}
