/*
 * Builds the demo world's mission lists and the pictures they are shown with. The content sits in
 * one table, demoLists: listRecords turns each of its lists into positioned records,
 * missionListText turns those into the list file's text, and writeMissionListFiles stores that
 * text with one title file and one description file per entry. Names tie the output together: a
 * record carries the base names under which its two texts are saved, and the button names given to
 * callers come from the same function that fills the records.
 */
#include "menuwriters/mission_list_writers.h"

#include <array>
#include <cstdio>
#include <deque>

#include "menuwriters/menu_writers.h"
#include "platform/file_io.h"

namespace menuwriters {

// The first line holds the record count, then comes one line per record, with CRLF after each. An
// empty vector gives just "0" and a line end.
std::string missionListText(const std::vector<MissionListRecord>& records) {
  std::string out = std::to_string(records.size()) + "\r\n";
  const auto rect = [](const kov::platform::Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  };
  for (const MissionListRecord& r : records) {
    // Fields are split by single spaces and nothing is quoted, so the button, titleName and
    // descriptionName must hold no spaces and must not be empty, or the later fields on the line
    // would shift. For the first "Basic" entry the part from the button on reads "Mission_1 10 10
    // 433 65 16 10 437 24 BasicT1 16 25 437 75 BasicD1".
    out += std::to_string(r.missionId) + " " + std::to_string(r.prerequisite) + " " + std::to_string(r.launch) + " " +
           std::to_string(r.maxPlayers) + " " + std::to_string(r.clientLock) + " " + r.button + " " +
           std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height) + " " + rect(r.titleRect) + " " + r.titleName + " " + rect(r.descriptionRect) +
           " " + r.descriptionName + "\r\n";
  }
  return out;
}

namespace {

namespace pf = kov::platform;

struct DemoMission {
  // Goes into the list file unchanged. The table uses -1 for entries that name no single mission,
  // such as submenus, aircraft and connection types.
  int id;
  const char* title;
  const char* description;
  const char* button = nullptr;  // the palette button; by default "Mission_<n>"
};

struct DemoList {
  // Also the stem of the file names: "Basic" gives BasicList.trx, BasicT1.trx and BasicD1.trx. It
  // has to be unique in the table, since findList stops at the first match and a second list of
  // that name would overwrite the first one's files.
  const char* state;
  bool chained;  // each mission waits for a success in the one before
  int launch;
  // Must not be empty, because listRecords divides the picture's height by the number of entries.
  std::vector<DemoMission> missions;
  std::vector<const char*> buttons = {};  // the palette buttons; empty: Mission_1, Mission_2 ...
};

// Seven missions of one campaign from its first id, in the order of the demo world's
// quick-start missions (the same tasks on another front).
std::vector<DemoMission> campaign(int first, const char* front, const char* where) {
  static const char* const kTasks[7] = {"Patrol with a wingman over the %s front.",
                                        "Strike the convoy that supplies the %s front.",
                                        "Suppress the SAM and AAA sites of the %s front.",
                                        "Defend the home airfield against the raid from the %s front.",
                                        "Escort the strike package across the %s front.",
                                        "Intercept the bombers before they cross the %s front.",
                                        "The furball that decides the %s front."};
  // Static because DemoMission holds bare char pointers, so the strings must outlive this call.
  // Each call adds 14 strings, a title and a description for each of seven missions.
  static std::deque<std::string> texts;  // the lists keep pointers into it; a deque never moves them
  std::vector<DemoMission> out;
  for (int k = 0; k < 7; ++k) {
    char line[160];
    // The task text is the format string, so each one needs exactly one %s, which takes the
    // front's name. A result longer than 159 characters would be cut off.
    std::snprintf(line, sizeof line, kTasks[k], where);
    texts.push_back(std::string(front) + " " + std::to_string(k + 1));
    texts.push_back(line);
    out.push_back({first + k, nullptr, nullptr});
  }
  // Pointers are taken once every text is in place.
  for (int k = 0; k < 7; ++k) {
    // The last 14 strings belong to this call, titles on even offsets and descriptions on odd
    // ones. On the second call the size is 28, so k = 0 takes strings 14 and 15, and k = 6 takes
    // 26 and 27. Both offsets depend on the title being pushed before its description.
    out[static_cast<std::size_t>(k)].title = texts[texts.size() - 14 + 2 * static_cast<std::size_t>(k)].c_str();
    out[static_cast<std::size_t>(k)].description = texts[texts.size() - 13 + 2 * static_cast<std::size_t>(k)].c_str();
  }
  return out;
}

const std::vector<DemoList>& demoLists() {
  // Built once, on the first call, so campaign runs once for each list that uses it, and pointers
  // into this vector stay good until the program ends.
  static const std::vector<DemoList> lists = {
      // The menus that lead to the lists describe where each of their buttons leads.
      {"Training", false, 0,
       {{-1, "Basic course", "Five flights: take-off, navigation, formation, approach and a night landing.",
         "Basic_Course"},
        {-1, "Combat course", "Six flights: gun, rockets, bombs, missiles, a SAM and a dogfight.", "Combat_Course"}}},
      {"Camp", false, 0,
       {{-1, "Historical wars", "Three wars of the past, seven missions each.", "Historical"},
        {-1, "Future fronts", "Three fronts of a war to come; each mission opens after a success in the one before.",
         "Future"}}},
      {"His", false, 0,
       {{-1, "First war", "The old northern war.", "First_War"},
        {-1, "Second war", "The old eastern war.", "Second_War"},
        {-1, "Third war", "The old western war.", "Third_War"}}},
      {"Fut", false, 0,
       {{-1, "North front", "The northern campaign.", "North_Front"},
        {-1, "East front", "The eastern campaign.", "East_Front"},
        {-1, "West front", "The western campaign.", "West_Front"}}},
      {"Basic", false, 0,
       {{311, "Take-off and circuit", "Leave Alder's runway, fly one circuit and land again."},
        {312, "Navigation", "Fly the waypoints of the route in order and return to Alder."},
        {313, "Formation", "Join your leader and hold close formation through his turns."},
        {314, "Approach and landing", "A long final to Alder: keep the glide path and touch down."},
        {315, "Night landing", "The same approach by night, on instruments and runway lights."}}},
      {"Combat", false, 0,
       {{321, "Gunnery", "Strafe the trucks on the range with the gun."},
        {322, "Rockets", "Hit the tanks on the range with rockets."},
        {323, "Bombs", "Bomb the convoy on the road north of Alder."},
        {324, "Air-to-air missile", "Lock on to the target drone and fire a missile."},
        {325, "SAM evasion", "Fly past the SAM site at Birch and live through its shots."},
        {326, "Dogfight", "One against one: shoot down the enemy fighter."}}},
      {"Jet", false, 0,
       {{-1, "F-15", "Twin-engine air superiority fighter."},
        {-1, "F-16", "Light, agile single-engine fighter."},
        {-1, "F-4 E", "Heavy two-seat fighter-bomber."},
        {-1, "F-4X", "The F-4 with new engines and avionics."},
        {-1, "Lynx", "Fast strike jet of the home air force."},
        {-1, "Kestrel", "Short take-off attack jet."},
        {-1, "Mirage", "Delta-wing interceptor."}}},
      {"Fut1Mis", true, 1,
       {{211, "Campaign 1", "The first mission of the northern campaign."},
        {212, "Campaign 2", "Strike the convoy that brings the enemy's supplies."},
        {213, "Campaign 3", "Open the way: suppress the SAM and AAA at Birch."},
        {214, "Campaign 4", "Defend Alder against the enemy's raid."},
        {215, "Campaign 5", "Escort the strike package to its target."},
        {216, "Campaign 6", "Intercept the bombers before they reach the front."},
        {217, "Campaign 7", "The last fight over the front."}}},
      {"Fut2Mis", true, 1, campaign(221, "East front", "east")},
      {"Fut3Mis", true, 1, campaign(231, "West front", "west")},
      {"His1Mis", false, 1, campaign(111, "First war", "old northern")},
      {"His2Mis", false, 1, campaign(121, "Second war", "old eastern")},
      {"His3Mis", false, 1, campaign(131, "Third war", "old western")},
      {"CType", false, 0,
       {{-1, "TCP/IP", "A game on the local network or over the Internet, by address."},
        {-1, "IPX/SPX", "A game over IPX/SPX (not available on this system)."}},
       {"TCP", "IPX"}},
      {"NetMis", false, 0,
       {{-1, "Special missions", "Missions made for several players, flown in two teams."},
        {-1, "Campaign", "The campaign, flown together."},
        {-1, "Custom mission", "A mission set up in the mission creator."},
        {-1, "All Out War", "Everybody against everybody: pick an aircraft and fight."}},
       {"Special", "Campaign", "Custom", "AllOutWar"}},
      {"SpMMis", false, 0,
       {{1, "Team free flight", "Both teams take off from Alder and fly together."},
        {401, "Team patrol", "Patrol the front with the other players as wingmen."}}},
      {"NetAOW", false, 0,
       {{-1, "F-15", "Twin-engine air superiority fighter."},
        {-1, "F-16", "Light, agile single-engine fighter."},
        {-1, "F-4X", "The F-4 with new engines and avionics."},
        {-1, "Lynx", "Fast strike jet of the home air force."},
        {-1, "Kestrel", "Short take-off attack jet."},
        {-1, "Mirage", "Delta-wing interceptor."},
        {-1, "MiG-23", "Swing-wing fighter of the other side."},
        {-1, "MiG-29", "Agile twin-engine fighter of the other side."}},
       {"F15", "F16", "F4X", "Lynx", "Kestrel", "Mirage", "Mig23", "Mig29"}},
  };
  return lists;
}

// The match is exact, including upper and lower case. An unknown state gives null, which callers
// must test for.
const DemoList* findList(const std::string& state) {
  for (const DemoList& l : demoLists())
    if (state == l.state) return &l;
  return nullptr;
}

// Size in pixels of the list pictures. The entry rectangles are laid out in the same area, so both
// follow from these two values.
constexpr int kWidth = 453, kHeight = 357;

// The order of the checks sets which name wins: the entry's own button, then the fixed names for
// "Jet", then the list's buttons, then "Mission_<n>" counted from 1. A buttons vector shorter than
// the missions falls through to the numbered names for the rest.
std::string buttonName(const DemoList& list, std::size_t k) {
  if (const char* own = list.missions[k].button) return own;
  static const std::array<const char*, 7> kJets = {"F15", "F16", "F4", "F4X", "Lynx", "Kestrel", "Mirage"};
  // Indexed without a range check, so the "Jet" list may not grow past seven entries unless kJets
  // grows with it, in the same order.
  if (std::string(list.state) == "Jet") return kJets[k];
  if (k < list.buttons.size()) return list.buttons[k];
  return "Mission_" + std::to_string(k + 1);
}

std::vector<MissionListRecord> listRecords(const DemoList& list) {
  std::vector<MissionListRecord> out;
  const int n = static_cast<int>(list.missions.size());
  // The entries share the height left after a margin of 10 at top and bottom. Seven entries get
  // 337 / 7 = 48 rows each; the remainder stays unused at the bottom.
  const int h = (kHeight - 20) / n;
  for (int k = 0; k < n; ++k) {
    const DemoMission& m = list.missions[static_cast<std::size_t>(k)];
    MissionListRecord r;
    r.missionId = m.id;
    // The first entry of a chained list has no mission before it, so it stays open; otherwise the
    // chain could never start.
    r.prerequisite = list.chained && k > 0 ? 1 : 0;
    r.launch = list.launch;
    r.maxPlayers = 8;
    r.button = buttonName(list, static_cast<std::size_t>(k));
    r.left = 10;
    r.top = 10 + k * h;
    r.width = kWidth - 20;
    // Two rows short of the step, which leaves a gap between neighbours. With seven entries the
    // second one covers rows 58 to 104 and the third starts at 106.
    r.height = h - 2;
    // The title takes the top 14 rows and the description starts one row below it and fills the
    // rest. For an entry at 58 with height 46 that is 58 to 72 and 73 to 104.
    r.titleRect = {16, r.top, r.left + r.width - 6, r.top + 14};
    r.titleName = std::string(list.state) + "T" + std::to_string(k + 1);
    r.descriptionRect = {16, r.top + 15, r.left + r.width - 6, r.top + r.height};
    r.descriptionName = std::string(list.state) + "D" + std::to_string(k + 1);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

bool isDemoListState(const std::string& dataName) { return findList(dataName) != nullptr; }

// Names come in entry order, the same ones that listRecords writes into the list file. An unknown
// state gives an empty vector.
std::vector<std::string> demoListButtons(const std::string& dataName) {
  std::vector<std::string> out;
  if (const DemoList* l = findList(dataName))
    for (std::size_t k = 0; k < l->missions.size(); ++k) out.push_back(buttonName(*l, k));
  return out;
}

// Stops at the first write that fails and returns false; files written before that stay on disk.
bool writeMissionListFiles(const std::filesystem::path& root) {
  for (const DemoList& list : demoLists()) {
    const std::vector<MissionListRecord> records = listRecords(list);
    if (!pf::writeFileBytes(root / "Dat" / (std::string(list.state) + "List.trx"), missionListText(records),
                            pf::MakeFolders::Yes))
      return false;
    // records and missions run in parallel, one record per mission in the same order, so k picks
    // the matching text for each name.
    for (std::size_t k = 0; k < records.size(); ++k) {
      const std::filesystem::path txt = root / "Txt" / "Mis";
      if (!pf::writeFileBytes(txt / (records[k].titleName + ".trx"), std::string(list.missions[k].title) + "\r\n",
                              pf::MakeFolders::Yes) ||
          !pf::writeFileBytes(txt / (records[k].descriptionName + ".trx"),
                              std::string(list.missions[k].description) + "\r\n", pf::MakeFolders::Yes))
        return false;
    }
  }
  // The base is the dark screen, the normal picture dim panels and the lit one bright ones:
  // entries draw their areas from them over the base.
  const std::filesystem::path mis = root / "Bmp" / "Mis";
  static constexpr std::array<pf::Rgb, 3> kFill = {pf::Rgb{4, 12, 8}, pf::Rgb{8, 28, 14}, pf::Rgb{14, 56, 26}};
  for (int k = 0; k < 3; ++k) {
    const pf::BmpImage picture = drawPicture(kWidth, kHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), kFill[0]);
      if (k == 0) return;
      // Stripes 4 rows high, one every 8 rows, span columns 10 to 443, the same as the entries, so
      // an entry's area differs between the three pictures. The last stripe starts at row 338,
      // inside the bottom margin.
      for (int y = 10; y + 4 < kHeight - 10; y += 8) dc.fillRect({10, y, kWidth - 10, y + 4}, kFill[static_cast<std::size_t>(k)]);
    });
    // The same picture is stored under both names, Mis_<k> and MisMp_<k>.
    if (!putPicture(mis / ("Mis_" + std::to_string(k) + ".bmp"), picture) ||
        !putPicture(mis / ("MisMp_" + std::to_string(k) + ".bmp"), picture))
      return false;
  }
  return true;
}

}  // namespace menuwriters
