/*
 * Builds two independent sets of menu files. One fixed table of demo entries feeds both the binary
 * database and, through the same entry list, a rich-text description and a drawn picture for each
 * entry, so the three agree on names and categories. The other set is drawn from constants:
 * debriefing pages, their tab bars, icon strips, list backgrounds and frame pieces. Both writers
 * give up at the first file that fails and return false, leaving the files already written in
 * place.
 */
#include "menuwriters/reference_writers.h"

#include <algorithm>
#include <array>

#include "menuwriters/menu_writers.h"
#include "platform/file_io.h"

namespace menuwriters {

namespace pf = kov::platform;

namespace {

// Writes the low byte first whatever the host's byte order: 14 becomes 0E 00 00 00.
void putWord(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Fills exactly `size` bytes and keeps at least one zero at the end, so `size` must be 1 or more.
// With a size of 8, "Viper" gives 5 letters and 3 zeros, while "SAM launcher" is cut to 7 letters
// and 1 zero.
void putField(std::string& out, const std::string& text, std::size_t size) {
  const std::size_t n = std::min(text.size(), size - 1);
  out.append(text, 0, n);
  out.append(size - n, '\0');
}

// `title` is the text shown, while `name` is the key: it finds the description and names the
// entry's folder and files. It must therefore be unique in the table and usable as a file name,
// which is why "SAM launcher" has the name "SamLauncher". `own` and `enemy` are separate 0 or 1
// flags, and both are set for what the two sides share.
struct DemoReference {
  const char* title;
  const char* name;
  const char* model;
  int own, enemy, category;
  const char* text;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order becomes the order of the records in the database.
const std::vector<DemoReference>& demoReferences() {
  using E = ReferenceEntry;
  static const std::vector<DemoReference> refs = {
      {"Viper", "Viper", "Aircraft\\Viper\\Viper_m.x", 1, 0, E::kFighters,
       "Light single-engine multi-role fighter, the mainstay of the home air force."},
      {"Hornet", "Hornet", "Aircraft\\Hornet\\Hornet_m.x", 1, 1, E::kFighters,
       "Twin-engine fighter flown by both sides: carrier-capable, agile at low speed."},
      {"Hauler", "Hauler", "Aircraft\\Hauler\\Hauler_m.x", 1, 0, E::kSupport,
       "Four-engine transport that brings supplies to the forward airfields."},
      {"Cobra", "Cobra", "Helicopters\\Cobra\\Cobra_m.x", 1, 1, E::kHelicopters,
       "Attack helicopter with a chin gun, hunting armour close to the ground."},
      {"Tank", "Tank", "Vehicles\\Tank\\Tank_m.x", 1, 1, E::kTanks,
       "Main battle tank: heavy armour and a turret gun."},
      {"Truck", "Truck", "Vehicles\\Truck\\Truck_m.x", 1, 1, E::kOther,
       "Supply truck of the convoys on the roads behind the front."},
      {"SAM launcher", "SamLauncher", "Vehicles\\SamLauncher\\SamLauncher_m.x", 0, 1, E::kOther,
       "Mobile surface-to-air missile launcher guarding the enemy's sites."},
      {"AAA", "AAA", "Vehicles\\AAA\\AAA_m.x", 0, 1, E::kOther,
       "Radar-laid anti-aircraft gun: deadly below three thousand feet."},
      {"Frigate", "Frigate", "Ships\\Frigate\\Frigate_m.x", 0, 1, E::kOther,
       "Missile frigate patrolling the coast with its own radar and gun."},
      {"Hangar", "Hangar", "Buildings\\Hangar.x", 1, 0, E::kOther, "Aircraft shelter of the home airfields."},
      {"Tower", "Tower", "Buildings\\Tower.x", 1, 0, E::kOther, "Control tower: the airfield's voice on the radio."},
      {"AIM-9", "AIM9", "weapons\\AIM9\\AIM9.x", 1, 1, E::kAirToAir,
       "Short-range infrared air-to-air missile."},
      {"AGM-65", "AGM65", "weapons\\AGM65\\AGM65.x", 1, 1, E::kAirToGround,
       "TV-guided air-to-ground missile against armour and ships."},
      {"Mk 82", "Mk82", "weapons\\Mk82\\Mk82.x", 1, 1, E::kAirToGround, "500-pound free-fall general-purpose bomb."},
  };
  return refs;
}

// The default takes kOther as well as a number outside the known categories, so the result is
// never null.
const char* categoryTitle(int category) {
  switch (category) {
    case ReferenceEntry::kFighters: return "Fighter";
    case ReferenceEntry::kHelicopters: return "Helicopter";
    case ReferenceEntry::kSupport: return "Support aircraft";
    case ReferenceEntry::kTanks: return "Tank";
    case ReferenceEntry::kAirToAir: return "Air-to-air weapon";
    case ReferenceEntry::kAirToGround: return "Air-to-ground weapon";
    default: return "Other";
  }
}

// Compares the text of the key, not the pointer, and returns the first match. An entry that is not
// from the demo table gets an empty description rather than an error.
std::string descriptionOf(const std::string& name) {
  for (const DemoReference& r : demoReferences())
    if (name == r.name) return r.text;
  return {};
}

// Later shapes paint over earlier ones, so the order is sky, ground, silhouette, then captions.
pf::BmpImage entryPicture(const ReferenceEntry& e) {
  return drawPicture(320, 200, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {20, 30, 44});
    dc.fillRect({0, 140, 320, 200}, {40, 52, 36});
    // A plain silhouette by kind: a swept wing, a rotor, a hull or a body.
    dc.selectPen(pf::Pen::solid({200, 210, 200}));
    dc.selectBrush(pf::Brush::solid({150, 160, 150}));
    // The range tests need the category values to keep their order: the three aircraft kinds up to
    // kSupport, the weapons from kAirToAir on, and tanks and the rest in between. A new category
    // placed elsewhere would get the wrong silhouette.
    if (e.category <= ReferenceEntry::kSupport) {
      const pf::GdiPoint body[] = {{60, 100}, {250, 92}, {270, 100}, {250, 108}};
      const pf::GdiPoint wing[] = {{140, 98}, {190, 60}, {205, 60}, {180, 100}, {205, 140}, {190, 140}, {140, 102}};
      dc.polygon(body, 4);
      dc.polygon(wing, 7);
      // A helicopter keeps the aircraft shape and gets a rotor bar laid over it.
      if (e.category == ReferenceEntry::kHelicopters) dc.fillRect({80, 80, 260, 83}, {220, 220, 220});
    } else if (e.category >= ReferenceEntry::kAirToAir) {
      dc.rectangle(60, 95, 250, 105);
      // The nose's base lies on the body's right edge at x 250, so the two read as one shape.
      const pf::GdiPoint nose[] = {{250, 95}, {270, 100}, {250, 105}};
      dc.polygon(nose, 3);
    } else {
      dc.rectangle(80, 110, 240, 140);
      dc.rectangle(130, 92, 190, 110);
    }
    // Without the font the picture is still produced, just without its captions.
    if (auto font = pf::Font::create("Arial", -16, 700)) {
      dc.selectFont(font);
      dc.setBkMode(pf::BackgroundMode::Transparent);
      dc.setTextColor({255, 255, 255});
      pf::Rect r{0, 8, 320, 30};
      dc.drawText(e.title, &r, pf::DT_CENTER | pf::DT_SINGLELINE);
      pf::Rect k{0, 172, 320, 194};
      dc.setTextColor({200, 220, 200});
      dc.drawText(categoryTitle(e.category), &k, pf::DT_CENTER | pf::DT_SINGLELINE);
    }
  });
}

}  // namespace

// Each record has the same length, the three text fields plus four words (16 bytes), so record k
// starts at 4 + k * length. The order of the writes is the file layout and must not change on its
// own. An empty list gives just the four zero bytes of the count.
std::string referenceFileBytes(const std::vector<ReferenceEntry>& entries) {
  std::string out;
  putWord(out, static_cast<std::uint32_t>(entries.size()));
  for (const ReferenceEntry& e : entries) {
    putField(out, e.title, ReferenceEntry::kTitleSize);
    putField(out, e.name, ReferenceEntry::kNameSize);
    putField(out, e.model, ReferenceEntry::kModelSize);
    putWord(out, static_cast<std::uint32_t>(e.ownForces));
    putWord(out, static_cast<std::uint32_t>(e.enemy));
    putWord(out, static_cast<std::uint32_t>(e.category));
    putWord(out, e.spare);
  }
  return out;
}

std::vector<ReferenceEntry> demoReferenceEntries() {
  std::vector<ReferenceEntry> out;
  for (const DemoReference& r : demoReferences()) {
    ReferenceEntry e;
    e.title = r.title;
    e.name = r.name;
    e.model = r.model;
    e.ownForces = r.own;
    e.enemy = r.enemy;
    e.category = r.category;
    out.push_back(std::move(e));
  }
  return out;
}

// The colour table begins with an empty entry, the automatic colour, so \cf1 is white and \cf2
// green. Sizes are in half points: \fs28 is 14 point and \fs20 is 10 point. Title and text go in
// unescaped, so they must not contain a backslash or a brace.
std::string referenceDescription(const ReferenceEntry& e) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue255;\\red0\\green255\\blue0;}"
         "\\f0\\fs28\\cf2\\b " +
         e.title + "\\b0\\par\\fs20\\cf1 " + categoryTitle(e.category) + "\\par\\par " + descriptionOf(e.name) +
         "\\par}\r\n";
}

bool writeReferenceFiles(const std::filesystem::path& root) {
  const std::vector<ReferenceEntry> entries = demoReferenceEntries();
  if (!pf::writeFileBytes(root / "refers.ref", referenceFileBytes(entries), pf::MakeFolders::Yes)) return false;
  for (const ReferenceEntry& e : entries) {
    const std::filesystem::path folder = root / e.name;
    // The description goes first and asks for the entry's folder to be made; if it fails, the
    // picture is not tried.
    if (!pf::writeFileBytes(folder / (e.name + "_0.rtf"), referenceDescription(e), pf::MakeFolders::Yes) ||
        !putPicture(folder / (e.name + "_0.bmp"), entryPicture(e)))
      return false;
  }
  return true;
}

bool writeDebriefAndReferencePictures(const std::filesystem::path& root) {
  const std::filesystem::path deb = root / "Bmp" / "Deb", ref = root / "Bmp" / "Ref", frame = root / "Bmp" / "FrameWnd";
  // `tone` colours just the outline, while the lettering stays green on all pages.
  const auto page = [](const char* title, pf::Rgb tone) {
    return drawPicture(400, 290, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {4, 14, 8});
      // With no brush the rectangle below draws its outline alone and leaves the background fill
      // intact.
      dc.selectBrush(pf::Brush::none());
      dc.selectPen(pf::Pen::solid(tone));
      dc.rectangle(0, 0, 400, 290);
      // The rows the numbers stand on, with their names at the left.
      static constexpr std::pair<int, const char*> kRows[] = {{58, "AIR"},      {128, "GROUND"}, {184, "STRUCTURES"},
                                                              {204, "BONUS"},   {219, "KILLS"},  {234, "LOSSES"},
                                                              {250, "NET"},     {269, "TOTAL"}};
      if (auto font = pf::Font::create("Arial", -10, 400)) {
        dc.selectFont(font);
        dc.setBkMode(pf::BackgroundMode::Transparent);
        dc.setTextColor({0, 150, 0});
        for (const auto& [y, name] : kRows) {
          // y is the middle of a 12-pixel box: AIR at 58 takes 52 to 64. The closest rows, BONUS
          // at 204 and KILLS at 219, are 15 apart, so their boxes do not overlap.
          pf::Rect r{290, y - 6, 362, y + 6};
          dc.drawText(name, &r, pf::DT_LEFT | pf::DT_SINGLELINE);
        }
        pf::Rect t{10, 272, 200, 288};
        dc.drawText(title, &t, pf::DT_LEFT | pf::DT_SINGLELINE);
      }
      // The dividing line falls in the gap between the STRUCTURES box, which ends at 190, and the
      // BONUS box, which starts at 198.
      dc.fillRect({10, 196, 390, 197}, {0, 90, 0});
    });
  };
  // Draws all three tabs and lights the one numbered `page`, counted from 0, so each page needs
  // its own copy of the bar.
  const auto tab = [](int page) {
    return drawPicture(224, 25, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {4, 20, 10});
      static constexpr std::array<std::pair<int, int>, 3> kTabs = {{{0, 76}, {76, 147}, {148, 224}}};
      static const char* const kNames[3] = {"SUMMARY", "KILLS", "LOSSES"};
      for (int k = 0; k < 3; ++k) {
        const auto [l, r] = kTabs[static_cast<std::size_t>(k)];
        // The inset of one pixel at each side lets the background show as a divider: the first tab
        // fills 1 to 75 and the second starts at 77.
        dc.fillRect({l + 1, 1, r - 1, 25}, k == page ? pf::Rgb{10, 80, 30} : pf::Rgb{6, 36, 16});
        if (auto font = pf::Font::create("Arial", -11, 700)) {
          dc.selectFont(font);
          dc.setBkMode(pf::BackgroundMode::Transparent);
          dc.setTextColor(k == page ? pf::Rgb{0, 255, 0} : pf::Rgb{0, 140, 0});
          pf::Rect rect{l, 0, r, 25};
          dc.drawText(kNames[k], &rect, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
        }
      }
    });
  };
  // One strip holds six cells of 24 by 16 pixels, and the cell's index picks its shape. The
  // background matches that of the debriefing pages.
  const auto icons = [](pf::Rgb colour) {
    return drawPicture(6 * 24, 16, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {4, 14, 8});
      for (int k = 0; k < 6; ++k) {
        const int x = k * 24;
        dc.selectBrush(pf::Brush::solid(colour));
        dc.selectPen(pf::Pen::solid(colour));
        if (k == 0) {
          const pf::GdiPoint jet[] = {{x + 2, 8}, {x + 12, 2}, {x + 22, 8}, {x + 12, 14}};
          dc.polygon(jet, 4);
        } else if (k == 5) {
          dc.rectangle(x + 5, 3, x + 19, 15);
        } else {
          // Cells 1 to 4 share their base at 14 while the top rises with k, from 7 in cell 1 to 4
          // in cell 4, so the blocks grow taller along the strip.
          dc.rectangle(x + 3, 8 - k, x + 21, 14);
        }
      }
    });
  };
  const bool ok = putPicture(deb / "Debrief.bmp", page("FLIGHT SUMMARY", {0, 160, 0})) &&
                  putPicture(deb / "Kills.bmp", page("KILLS", {0, 160, 0})) &&
                  putPicture(deb / "Losses.bmp", page("LOSSES", {160, 40, 0})) &&
                  putPicture(deb / "MPDebrief.bmp", page("MULTIPLAYER SUMMARY", {0, 160, 160})) &&
                  putPicture(deb / "MPKills.bmp", page("MULTIPLAYER KILLS", {0, 160, 160})) &&
                  putPicture(deb / "MPLosses.bmp", page("MULTIPLAYER LOSSES", {160, 40, 0})) &&
                  putPicture(deb / "DebriefB.bmp", tab(0)) && putPicture(deb / "KillsB.bmp", tab(1)) &&
                  putPicture(deb / "LossesB.bmp", tab(2)) && putPicture(deb / "MPDebriefB.bmp", tab(0)) &&
                  putPicture(deb / "MPKillsB.bmp", tab(1)) && putPicture(deb / "MPLossesB.bmp", tab(2)) &&
                  putPicture(deb / "MPaowB.bmp", tab(0)) && putPicture(deb / "EnemyIc.bmp", icons({0, 255, 0})) &&
                  putPicture(deb / "KovIc.bmp", icons({255, 60, 40}));
  if (!ok) return false;
  // The list is six rows of 16 pixels high and the item is one such row of the same width; change
  // the two together.
  if (!putPicture(ref / "List.bmp", panel(112, 6 * 16)) || !putPicture(ref / "Item.bmp", panel(112, 16, false)))
    return false;
  // One square serves all four corners. The side pieces are 3 by 64 and the top and bottom pieces
  // 64 by 3, so the border is 3 pixels thick between corners of 6.
  const pf::BmpImage corner = solid(6, 6, 0, 220, 60);
  return putPicture(frame / "mvCrnrLT.bmp", corner) && putPicture(frame / "mvCrnrRT.bmp", corner) &&
         putPicture(frame / "mvCrnrLB.bmp", corner) && putPicture(frame / "mvCrnrRB.bmp", corner) &&
         putPicture(frame / "mvBrdrL.bmp", solid(3, 64, 0, 120, 30)) &&
         putPicture(frame / "mvBrdrR.bmp", solid(3, 64, 0, 120, 30)) &&
         putPicture(frame / "mvBrdrT.bmp", solid(64, 3, 0, 120, 30)) &&
         putPicture(frame / "mvBrdrB.bmp", solid(64, 3, 0, 120, 30));
}

}  // namespace menuwriters
