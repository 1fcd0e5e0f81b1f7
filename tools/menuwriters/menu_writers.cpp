/*
 * Generates the menu's demo data in code: state texts, palette and title pictures, button sets, a
 * bitmap font, preference bytes, credits and sounds. demoMenuStates turns a compact table into
 * state records, and writeMenuFiles takes both the state texts and the palette pictures from those
 * records, so a button's written place and its drawn place agree. Pictures are painted through a
 * callback on a temporary surface and saved by a helper that first makes the folder; the other
 * writers reach the same helpers through drawPicture, putPicture and putButtonSet. writeMenuFiles
 * stops at the first failed write and ends by running the writers of the other pages.
 */
#include "menuwriters/menu_writers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

#include "menuwriters/briefing_writers.h"
#include "menuwriters/mission_list_writers.h"
#include "menuwriters/reference_writers.h"
#include "platform/file_io.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/wav.h"
#include "shellwriters/shell_writers.h"

namespace menuwriters {

namespace pf = kov::platform;

namespace {

// The word a button's type has in the state text. The switch has no default, so compilers can warn
// when a new type has no word; a value outside the enum comes out as "Push".
const char* typeWord(MenuButtonType type) {
  switch (type) {
    case MenuButtonType::Push: return "Push";
    case MenuButtonType::Check: return "Check";
    case MenuButtonType::CheckGroup: return "CheckGroup";
    case MenuButtonType::Radio: return "Radio";
  }
  return "Push";
}

constexpr pf::Rgb kGreen{0, 255, 0};
constexpr pf::Rgb kDarkGreen{0, 110, 0};
constexpr pf::Rgb kPanel{8, 22, 12};

// The size is raised to at least 1 x 1, so an empty size still gives a picture. Surface and device
// context live only for this call, so paint must not keep references to them.
pf::BmpImage draw(int width, int height, const std::function<void(pf::Surface&, pf::DeviceContext&)>& paint) {
  pf::Surface surface(std::max(1, width), std::max(1, height), pf::PixelFormat::XRGB8888);
  pf::DeviceContext dc(surface);
  paint(surface, dc);
  return pf::surfaceToBmp(surface);
}

constexpr int kDemoScreenWidth = 453, kDemoScreenHeight = 357;
// Used both for the left palettes' pictures and for MaskLeft.bmp, which have to be the same size.
constexpr int kLeftMaskWidth = 148, kLeftMaskHeight = 380;

// A calm loop of two slow chords, a few seconds long.
pf::WavSound menuMusic() {
  pf::WavSound sound;
  sound.channels = 1;
  sound.sampleRate = 22050;
  sound.bitsPerSample = 16;
  // Four seconds: 88200 samples, 176400 bytes.
  const int samples = 22050 * 4;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const bool second = i >= samples / 2;
    const double f1 = second ? 196.0 : 220.0, f2 = second ? 246.9 : 277.2;
    // Rises from 0 to 1 in the first eighth of a second and falls back in the last, so the end
    // meets the start in near silence when the sound loops. At t = 0.0625 the factor is 0.5. The
    // change of chord at two seconds has no fade.
    const double fade = std::min(1.0, std::min(t, 4.0 - t) * 8.0);
    // The two sines add up to at most 2, so the peak is 6000, well inside the 16-bit range.
    const auto v = static_cast<std::int16_t>(3000.0 * fade * (std::sin(2 * M_PI * f1 * t) + std::sin(2 * M_PI * f2 * t)));
    sound.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    sound.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return sound;
}

// A negative height follows the GDI convention of asking for the height of the characters, not of
// the whole cell; 700 is bold. Callers check the result for null before they draw.
std::shared_ptr<pf::Font> labelFont(int height) { return pf::Font::create("Arial", -height, 700); }

// The folder's error code is not read: if the folder could not be made, the write that follows has
// to report it.
bool put(const std::filesystem::path& path, const pf::BmpImage& image) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return pf::writeBmp(path.string(), image);
}

// Writes base_0.bmp to base_3.bmp, one for each look kitButton knows, and stops at the first
// failure. A set can therefore be left incomplete on disk when this returns false.
bool putButton(const std::filesystem::path& folder, const std::string& base, int width, int height,
               const std::string& label) {
  for (int s = 0; s < 4; ++s)
    if (!put(folder / (base + "_" + std::to_string(s) + ".bmp"), kitButton(width, height, s, label))) return false;
  return true;
}

}  // namespace

// The public names of the helpers above, which the unnamed namespace hides from the other source
// files of the writers.
pf::BmpImage drawPicture(int width, int height, const std::function<void(pf::Surface&, pf::DeviceContext&)>& paint) {
  return draw(width, height, paint);
}
bool putPicture(const std::filesystem::path& path, const pf::BmpImage& image) { return put(path, image); }
bool putButtonSet(const std::filesystem::path& folder, const std::string& base, int width, int height,
                  const std::string& label) {
  return putButton(folder, base, width, height, label);
}
// Draws nothing, and reports nothing, when no font can be had. The rectangle is a copy, so
// drawText gets a pointer to it without touching the caller's. Font, transparent background and
// text colour stay selected in the device context.
void drawLabel(pf::DeviceContext& dc, const std::string& text, pf::Rect rect, int height, pf::Rgb colour) {
  if (auto font = labelFont(height)) {
    dc.selectFont(font);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    dc.setTextColor(colour);
    dc.drawText(text, &rect, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
  }
}

// Writes screen, title, bounds and palette count, then each palette with its button count and its
// buttons. The palettes come from the argument; state.palettes is not read here. Fields are parted
// by single blanks, so a name with a blank in it would read as two fields; the demo names use
// underscores instead.
std::string menuStateTextWithPalettes(const MenuStateRecord& state, const std::vector<MenuPaletteRecord>& palettes,
                                      bool oneLine) {
  // On one line the records end in a blank instead of a line break, so nothing but the order and
  // the counts tells where one stops. The text then ends with a blank.
  const std::string end = oneLine ? " " : "\r\n";
  std::string out = state.screen + end + state.title + end + std::to_string(state.left) + " " +
                    std::to_string(state.top) + " " + std::to_string(state.right) + " " + std::to_string(state.bottom) +
                    end + std::to_string(palettes.size()) + end;
  for (const MenuPaletteRecord& p : palettes) {
    // The Arm state's second bottom palette gives "bottom2 ArmBottom2 494 418 2", followed by its
    // two buttons, the last one as "Fly 496 439 96 17 Push".
    out += p.kind + " " + p.image + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
           std::to_string(p.buttons.size()) + end;
    for (const MenuButtonRecord& b : p.buttons) {
      out += b.name + " " + std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.width) + " " +
             std::to_string(b.height) + " " + typeWord(b.type);
      // Only a CheckGroup button has this extra field, so the type word decides how many fields a
      // button line holds.
      if (b.type == MenuButtonType::CheckGroup) out += " " + std::to_string(b.group);
      out += end;
    }
  }
  return out;
}

std::string menuStateText(const MenuStateRecord& state, bool oneLine) {
  return menuStateTextWithPalettes(state, state.palettes, oneLine);
}

namespace {

// The arming screen's flight buttons below the aircraft (clear of the weapon list's frame,
// which reaches x 123) and TacticalDisplay and Fly at the bottom right.
void addArmBottomPalettes(std::vector<MenuPaletteRecord>* palettes) {
  // Button places are in the same coordinates as the palette's own x and y, not relative to it;
  // writeMenuFiles takes the palette's origin off when it draws. The six flight buttons are 57
  // wide at a step of 59, so Foxtrot ends at 127 + 295 + 57 = 479, inside the 370 pixels from x
  // 115.
  MenuPaletteRecord flights;
  flights.kind = "bottom1";
  flights.image = "ArmBottom1";
  flights.x = 115;
  flights.y = 418;
  const char* const names[6] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
  for (int k = 0; k < 6; ++k)
    flights.buttons.push_back({names[k], 127 + k * 59, 428, 57, 20, MenuButtonType::Push, 0});
  MenuPaletteRecord out;
  out.kind = "bottom2";
  out.image = "ArmBottom2";
  out.x = 494;
  out.y = 418;
  out.buttons.push_back({"TacticalDisplay", 496, 420, 96, 17, MenuButtonType::Push, 0});
  out.buttons.push_back({"Fly", 496, 439, 96, 17, MenuButtonType::Push, 0});
  palettes->push_back(flights);
  palettes->push_back(out);
}

}  // namespace

// Expands the table into full records, in the table's order. A state's name serves as its title,
// as the stem of its file names and as the key by which some states get other palettes below, so
// renaming one touches all three.
std::vector<std::pair<std::string, MenuStateRecord>> demoMenuStates() {
  struct Entry {
    const char* name;
    std::vector<const char*> left;
    bool tabs = false;  // the buttons are one CheckGroup
    std::vector<int> ys = {};  // the buttons' tops when not every 44 pixels from 48
    std::vector<int> groups = {};  // per button: its CheckGroup, 0 a push button
    // One height for all buttons of the state. With the default step of 44 it leaves 8 pixels
    // between buttons.
    int height = 36;
    const char* screen = nullptr;  // the screen picture when not "Menu"
  };
  const std::vector<Entry> entries = {
      // The roster window lies between Login and the two roster buttons.
      {"Log", {"Login", "New_Pilot", "Remove_Pilot"}, false, {48, 340, 378}},
      {"Main",
       {"Training", "Campaigns", "Jump_In", "MultiPlayer", "MissionCreator", "Reference", "PilotRecords", "Preferences"}},
      {"Pref", {"Sound", "Graphics", "Controls", "Devices", "Gameplay"}, true},
      // The category list lies between the category buttons and the view buttons.
      {"Ref",
       {"Allies", "Enemy", "Aircraft", "Vehicles", "Weapons", "Description", "Pictures", "Video", "3DView", "Prev",
        "Next"},
       false,
       {44, 67, 90, 113, 136, 284, 306, 328, 350, 372, 394},
       {1, 1, 2, 2, 2, 3, 3, 3, 3, 0, 0},
       21},
      {"Training", {"Basic_Course", "Combat_Course"}},
      {"Basic", {}},
      {"Combat", {}},
      {"Jet", {}},
      {"Camp", {"Historical", "Future"}},
      {"His", {"First_War", "Second_War", "Third_War"}},
      {"Fut", {"North_Front", "East_Front", "West_Front"}},
      {"His1Mis", {"Mission_1", "Mission_2"}},
      {"His2Mis", {"Mission_1", "Mission_2"}},
      {"His3Mis", {"Mission_1", "Mission_2"}},
      {"Fut1Mis", {}},
      {"Fut2Mis", {"Mission_1", "Mission_2"}},
      {"Fut3Mis", {"Mission_1", "Mission_2"}},
      {"MC", {"Random", "Load", "Save", "Fly"}},
      {"CType", {"TCP", "IPX"}},
      {"TCP", {"Callsign", "Host", "Join", "Start"}, false, {}, {}, 36, "Session"},
      {"IPX", {"Callsign", "Host", "Join", "Start"}, false, {}, {}, 36, "Session"},
      {"NetMis", {"Special", "Campaign", "Custom", "AllOutWar"}},
      {"NetAOW", {}},
      {"SpMMis", {"Mission_1", "Mission_2"}},
      {"Side", {"Blue", "Red"}, false, {}, {}, 36, "Side"},
      {"TSD", {"Arm"}},
      {"MpTSD", {"Arm"}},
      // The weapon list's frame fills the left column below the categories (from 168); the
      // flights and the ways out are at the bottom (armPalettes).
      {"Arm", {"AA", "AG", "Misc"}, false, {44, 84, 124}, {}, 34},
      {"FlyTSD", {"Map"}},
      {"MpFlyTSD", {"Map"}},
      {"Deb", {"Replay_Mission", "Next_Mission", "New_Mission"}},
      {"Jump", {}},
  };
  std::vector<std::pair<std::string, MenuStateRecord>> out;
  // Taken by copy because the button names may be replaced below; the table itself is const.
  for (Entry e : entries) {
    // The states with a mission list of their own name its screen and buttons.
    const std::vector<std::string> listButtons = demoListButtons(e.name);
    if (!listButtons.empty()) {
      e.left.clear();
      // Only pointers into listButtons are stored. They stay valid because listButtons lives until
      // the end of this pass, and the button records made below hold strings of their own.
      for (const std::string& b : listButtons) e.left.push_back(b.c_str());
    }
    MenuStateRecord s;
    // A screen named in the table wins, then "Menu" for states without a mission list, then the
    // state's name with "List" added. TCP thus gets "Session".
    s.screen = e.screen ? e.screen : listButtons.empty() ? "Menu" : std::string(e.name) + "List";
    s.title = e.name;
    s.left = 0;
    s.top = 0;
    s.right = kDemoScreenWidth;
    s.bottom = kDemoScreenHeight;
    // A state without buttons gets no left palette, so its palette count can be 0.
    if (!e.left.empty()) {
      MenuPaletteRecord left;
      left.kind = "left";
      left.image = std::string(e.name) + "Left";
      left.x = 0;
      left.y = 35;
      for (std::size_t i = 0; i < e.left.size(); ++i) {
        // A group given for the button comes first, then group 1 for a state marked as tabs, then
        // 0. Group 0 makes a push button on the next line, so a real check group has to have
        // another number.
        const int group = i < e.groups.size() ? e.groups[i] : e.tabs ? 1 : 0;
        // A listed top is used where there is one; otherwise the third button, i = 2, sits at 48 +
        // 88 = 136. A ys list shorter than the button list falls back to this formula for the
        // rest.
        left.buttons.push_back({e.left[i], 10, i < e.ys.size() ? e.ys[i] : 48 + 44 * static_cast<int>(i), 128, e.height,
                                group ? MenuButtonType::CheckGroup : MenuButtonType::Push, group});
      }
      s.palettes.push_back(left);
    }
    const std::string state = e.name;
    // Arm keeps the left palette built above and gains two at the bottom.
    if (state == "Arm") addArmBottomPalettes(&s.palettes);
    // The assignment replaces the palettes, so the left palette built from the table is dropped
    // for these four states. "Fly" in the name marks the two in-flight ones.
    if (state == "TSD" || state == "MpTSD" || state == "FlyTSD" || state == "MpFlyTSD")
      s.palettes = briefingMapPalettes(state, state.find("Fly") != std::string::npos);
    out.emplace_back(e.name, s);
  }
  return out;
}

// Writes to the same Dat files as writeMenuFiles but with a palette count of 0, so the later of
// the two calls decides what a state file holds.
bool writeMenuStateFiles(const std::filesystem::path& root) {
  for (const auto& [name, state] : demoMenuStates()) {
    // A copy, because the loop's records are const and the palettes are to be emptied.
    MenuStateRecord bare = state;
    bare.palettes.clear();
    if (!pf::writeFileBytes(root / "Dat" / (name + ".trx"), menuStateText(bare), pf::MakeFolders::Yes)) return false;
  }
  return true;
}

pf::BmpImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return draw(width, height, [&](pf::Surface& s, pf::DeviceContext& dc) { dc.fillRect(s.bounds(), {r, g, b}); });
}

// Without framed only the fill is drawn; the early return leaves the paint callback, not this
// function. The kit's list rows use it that way.
pf::BmpImage panel(int width, int height, bool framed) {
  return draw(width, height, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), kPanel);
    if (!framed) return;
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(kDarkGreen));
    dc.rectangle(0, 0, width, height);
  });
}

namespace {

// The text a palette picture shows on a button: its name, shortened for the briefing map's
// small layer buttons, whose names are too long for them.
std::string pictureLabel(const std::string& name) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"Aircrafts", "Air"}, {"Vehicles", "Veh"}, {"Ships", "Ship"}, {"SAM_Sites", "SAM"},
      {"AAA_Sites", "AAA"}, {"Structures", "Bldg"}, {"Airports", "Base"}};
  for (const auto& [longer, shorter] : kShort) {
    const std::string stem = longer;
    // Matches a full name plus exactly one digit, 1 or 2: "Vehicles2" becomes "Veh 2", while the
    // reference page's "Vehicles" has no digit and keeps its name. Only the drawn label changes;
    // the state text still holds the button's own name.
    if (name.size() == stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 && (name.back() == '1' || name.back() == '2'))
      return std::string(shorter).append(" ").append(1, name.back());
  }
  return name;
}

}  // namespace

// State selects the look: 0 to 2 have increasingly bright fills, 3 is grey in fill, frame and
// text, and 2 also moves the label by a pixel.
pf::BmpImage kitButton(int width, int height, int state, const std::string& label) {
  return draw(width, height, [&](pf::Surface& s, pf::DeviceContext& dc) {
    static constexpr pf::Rgb kFill[4] = {{10, 50, 20}, {14, 70, 28}, {20, 100, 36}, {30, 36, 32}};
    // Keeps the index inside the four fills, so a state below 0 looks like 0 and one above 3 like
    // 3.
    const int st = std::clamp(state, 0, 3);
    dc.fillRect(s.bounds(), kFill[st]);
    dc.selectBrush(pf::Brush::none());
    dc.selectPen(pf::Pen::solid(st == 3 ? pf::Rgb{70, 80, 70} : kGreen));
    dc.rectangle(0, 0, width, height);
    if (label.empty()) return;
    // Half the button's height, smaller where a long label would run past its edges.
    std::shared_ptr<pf::Font> font;
    // Tries sizes downwards until the label leaves two pixels free on each side. A button 20 high
    // starts at 10. If even size 6 is too wide, that font is kept and the label may run past the
    // edges; if no font can be made, the button stays without a label.
    for (int size = std::max(6, height / 2); size >= 6; --size) {
      font = labelFont(size);
      if (!font) break;
      dc.selectFont(font);
      if (dc.textExtent(label).cx <= width - 4) break;
    }
    if (font) {
      dc.selectFont(font);
      dc.setBkMode(pf::BackgroundMode::Transparent);
      dc.setTextColor(st == 3 ? pf::Rgb{90, 110, 90} : kGreen);
      const int shift = st == 2 ? 1 : 0;
      // Both corners move by the shift, so the rectangle keeps its size and the centred label
      // moves down and right by exactly that one pixel.
      pf::Rect r{shift, shift, width + shift, height + shift};
      dc.drawText(label, &r, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
    }
  });
}

pf::BmpImage titleBar(int width, int height, bool active) {
  return draw(width, height, [&](pf::Surface& s, pf::DeviceContext& dc) {
    for (int x = 0; x < width; ++x) {
      const double t = static_cast<double>(x) / width;
      // Half a sine wave across the width, so the bar is brightest in the middle: green goes from
      // 60 to 120 and back when active, from 30 to 50 when not. Blue is a quarter of that, 30 at
      // the middle of an active bar.
      const auto g = static_cast<std::uint8_t>(active ? 60 + 60 * std::sin(t * M_PI) : 30 + 20 * std::sin(t * M_PI));
      dc.fillRect({x, 0, x + 1, height}, {0, g, static_cast<std::uint8_t>(g / 4)});
    }
    (void)s;
  });
}

pf::BmpImage progressBackground(bool variant) {
  return draw(640, 480, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), {6, 14, 10});
    for (int y = 0; y < 480; y += 24) dc.fillRect({0, y, 640, y + 1}, {10, 30, 16});
    // Top left corner of the place for the bar; everything below is placed from it, so the two
    // backgrounds differ only in where bar and caption are.
    const int bx = variant ? 19 : 26, by = variant ? 282 : 172;
    dc.selectBrush(pf::Brush::solid({0, 20, 6}));
    dc.selectPen(pf::Pen::solid(kDarkGreen));
    // Leaves three pixels on each side of progressBar's 400 x 15 picture: 3 + 400 + 3 wide and 3 +
    // 15 + 3 high.
    dc.rectangle(bx - 3, by - 3, bx + 403, by + 18);
    if (auto font = labelFont(16)) {
      dc.selectFont(font);
      dc.setBkMode(pf::BackgroundMode::Transparent);
      dc.setTextColor(kGreen);
      dc.textOut(bx, by - 28, "LOADING MISSION");
    }
  });
}

pf::BmpImage progressBar() {
  return draw(400, 15, [&](pf::Surface&, pf::DeviceContext& dc) {
    for (int x = 0; x < 400; ++x) {
      // Integer arithmetic from 120 at the left to 120 + 134 = 254 at x 399, so the byte does not
      // overflow.
      const auto g = static_cast<std::uint8_t>(120 + 135 * x / 400);
      dc.fillRect({x, 0, x + 1, 15}, {0, g, 0});
      // Darkens every tenth column over the colour just drawn, which splits the bar into 40
      // segments.
      if (x % 10 == 9) dc.fillRect({x, 0, x + 1, 15}, {0, 60, 0});
    }
  });
}

pf::BmpImage progressSlider() {
  return draw(12, 30, [&](pf::Surface&, pf::DeviceContext& dc) {
    // Upper half: the slider on black (OR leaves the background where black); lower half:
    // the mask, black where the slider is and white around it (AND keeps the background).
    dc.fillRect({0, 0, 12, 15}, {0, 0, 0});
    // The mask half starts white, and the loop then blackens the slider's shape in it.
    dc.fillRect({0, 15, 12, 30}, {255, 255, 255});
    for (int y = 0; y < 15; ++y) {
      // Half the width grows from 2 at the top to 5 in the middle rows and shrinks to 2 again: y =
      // 0 gives 2, y = 7 and y = 8 give 5, y = 14 gives 2. At its widest the shape covers x 1 to
      // 11 of the 12 columns.
      const int half = y < 8 ? y / 2 + 2 : (14 - y) / 2 + 2;
      dc.fillRect({6 - half, y, 6 + half, y + 1}, {200, 255, 200});
      // The same span 15 rows lower, so slider and mask match pixel for pixel. A change to one
      // fill needs the same change in the other, or the background shows through or is cut out
      // wrongly.
      dc.fillRect({6 - half, 15 + y, 6 + half, 16 + y}, {0, 0, 0});
    }
  });
}

// Layout: a tag and the byte 1, the name's length and text, cell height, ascent, first character
// and count, then for each character its width in a byte followed by one-bit rows. The rows' size
// is not stored; it follows from the width and the cell height. Without a font the layout stays
// the same, with blank characters four pixels wide.
std::vector<std::uint8_t> keyFontBytes(const std::string& family, int cellHeight) {
  std::vector<std::uint8_t> out = {'K', 'F', 'N', 'T', 1};
  // Cut to 31 bytes, so the length fits the single byte written next.
  const std::string name = family.substr(0, 31);
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  // Keeps the height within one byte and above zero; the ascent below is limited by it in turn.
  cellHeight = std::clamp(cellHeight, 1, 64);
  const std::shared_ptr<pf::Font> font = pf::Font::create("Arial", -cellHeight, 700);
  const int ascent = font ? std::min(cellHeight, font->ascent()) : cellHeight;
  // Characters 32 to 126, the printable ASCII range.
  const int first = 32, count = 95;
  out.push_back(static_cast<std::uint8_t>(cellHeight));
  out.push_back(static_cast<std::uint8_t>(ascent));
  out.push_back(static_cast<std::uint8_t>(first));
  out.push_back(static_cast<std::uint8_t>(count));
  for (int c = first; c < first + count; ++c) {
    const pf::Font::Glyph* g = font ? &font->glyph(static_cast<char32_t>(c)) : nullptr;
    const int width = g ? std::clamp(g->advance, 1, 32) : 4;
    out.push_back(static_cast<std::uint8_t>(width));
    // Whole bytes per row: a width of 8 takes one byte, 9 takes two. The width is at most 32, so a
    // row has at most four.
    const int stride = (width + 7) / 8;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * cellHeight), 0);
    if (g) {
      for (int y = 0; y < g->height; ++y) {
        // Puts the glyph on the baseline: with an ascent of 11 and a top of 9 its first row is
        // cell row 2. Rows and columns outside the cell are skipped, which also keeps the writes
        // below inside the buffer.
        const int row = ascent - g->top + y;
        if (row < 0 || row >= cellHeight) continue;
        for (int x = 0; x < g->width; ++x) {
          const int col = g->left + x;
          if (col < 0 || col >= width) continue;
          // Turns the glyph's smooth edges into single bits: a pixel is set from a coverage of 110
          // up. Bits run from the highest down, so column 10 is bit 0x20 of the row's second byte.
          if (g->coverage[static_cast<std::size_t>(y * g->width + x)] >= 110)
            rows[static_cast<std::size_t>(row * stride + col / 8)] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
        }
      }
    }
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

// Five letters, then 32-bit values with the low byte first and no field names or counts. The order
// of the calls is the format: a value added in the middle shifts all that follow. Fifteen values
// come before the gameplay words, which so start at byte 5 + 60 = 65.
std::vector<std::uint8_t> prefsWordsBytes(const PrefsWords& w) {
  std::vector<std::uint8_t> out = {'P', 'R', 'E', 'F', 'S'};
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto real = [&](float f) {
    std::uint32_t v = 0;
    // Copies the float's bit pattern instead of converting its value: 1.0 becomes 0x3F800000 and
    // is written as 00 00 80 3F.
    std::memcpy(&v, &f, 4);
    word(v);
  };
  word(w.soundMuted);
  for (float f : {w.engineVolume, w.effectsVolume, w.speechVolume, w.musicVolume}) real(f);
  for (std::uint32_t v : {w.graphicsToggle1, w.viewWord1, w.viewWord13, w.hardware3D}) word(v);
  for (float f : {w.terrainDetail, w.detailLevel1, w.detailLevel2}) real(f);
  for (std::uint32_t v : {w.stickAxesOn, w.throttleAxisOn, w.rudderAxisOn}) word(v);
  for (std::uint32_t v : w.gameplay) word(v);
  return out;
}

// Only the throttle axis is set here; the other members keep what PrefsWords gives them by
// default.
PrefsWords demoPrefsWords() {
  PrefsWords w;
  w.throttleAxisOn = 1;
  return w;
}

// Builds an 8-bit BMP with a colour table byte by byte, since draw works on a 32-bit surface.
std::vector<std::uint8_t> creditsPictureBytes(int number) {
  constexpr int kW = 640, kH = 480;
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // File header, info header and 256 table entries of four bytes: the pixels start at 1078 and the
  // file is 1078 + 307200 = 308278 bytes long. BMP rows are padded to a multiple of four bytes;
  // 640 is one already, but another width could need padding here and in the pixel loop.
  const std::uint32_t offset = 14 + 40 + 1024, size = offset + kW * kH;
  out.push_back('B');
  out.push_back('M');
  u32(size);
  u32(0);
  u32(offset);
  // The info header starts here with its own size. The fields have a fixed order and width, so
  // none can be left out, even those that are 0.
  u32(40);
  u32(kW);
  u32(kH);
  u16(1);
  u16(8);
  u32(0);
  u32(kW * kH);
  u32(2835);
  u32(2835);
  u32(256);
  u32(0);
  // A ramp of one hue per picture: the nine pictures go round the colour circle.
  const double hue = number * 40.0 * M_PI / 180.0;
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    const auto channel = [&](double phase) {
      // The cosine part lies between 0.1 and 1, so a channel reaches at most 200 at the bright end
      // of the ramp. The three phases are a third of a circle apart, which gives each picture its
      // hue.
      return static_cast<std::uint8_t>(std::clamp(v * (0.55 + 0.45 * std::cos(hue + phase)) * 200.0, 0.0, 255.0));
    };
    // A BMP colour table stores blue, green, red and a zero byte, in this order.
    out.push_back(channel(4.18879));  // blue
    out.push_back(channel(2.09440));  // green
    out.push_back(channel(0.0));      // red
    out.push_back(0);
  }
  // The height in the header is positive, so rows are stored from the bottom up and the last row
  // is written first.
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) {
      // The rings' centre moves with the picture's number, taken as an angle in radians, within
      // 120 pixels sideways and 90 up or down from the middle.
      const double dx = x - 320.0 - 120.0 * std::cos(number), dy = y - 240.0 - 90.0 * std::sin(number);
      const double ring = 0.5 + 0.5 * std::cos(std::sqrt(dx * dx + dy * dy) / (14.0 + number));
      // ring lies between 0 and 1, so the index runs from 40 up to 220 in the top row. The last
      // factor shrinks it downwards, to at most about 96 in the bottom row.
      out.push_back(static_cast<std::uint8_t>(40 + 180 * ring * (1.0 - y / 700.0)));
    }
  return out;
}

std::string creditsText() {
  std::string t = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Arial;}}\r\n";
  const auto title = [&](const std::string& s) { t += "\\f0\\b\\fs44 " + s + "\\par\r\n\\b0\\fs28 \\line\r\n"; };
  const auto line = [&](const std::string& s) { t += "\\f1\\b0\\fs28 " + s + "\\par\r\n"; };
  title("KOVJETS");
  line("A combat flight simulator");
  line(" \\line");
  // A vector of pairs keeps the sections in the order written here, which a map would sort by
  // name.
  for (const auto& [role, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"Flight models", {"The flight dynamics team"}},
           {"Terrain and 3D engine", {"The engine team"}},
           {"Cockpit and avionics", {"The cockpit team"}},
           {"Sound and radio", {"The sound team"}},
           {"Multiplayer", {"The network team"}},
           {"Front end", {"The menu team"}},
           {"Missions", {"The mission designers"}}}) {
    title(role);
    for (const std::string& n : names) line(n);
    line(" \\line");
  }
  title("Thanks for flying");
  return t;
}

// Returns false at the first write that fails, with the files written until then left in place.
// The state loop comes first, and the other modules' writers run only when everything before them
// has succeeded.
bool writeMenuFiles(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path bmp = root / "Bmp";
  // The state files, their titles and palettes.
  const auto label = [](pf::DeviceContext& dc, const std::string& text, pf::Rect r, int height, pf::Rgb colour) {
    if (auto font = labelFont(height)) {
      dc.selectFont(font);
      dc.setBkMode(pf::BackgroundMode::Transparent);
      dc.setTextColor(colour);
      dc.drawText(text, &r, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
    }
  };
  for (const auto& [name, state] : demoMenuStates()) {
    // Here the text carries its palettes, unlike in writeMenuStateFiles.
    if (!pf::writeFileBytes(root / "Dat" / (name + ".trx"), menuStateText(state), pf::MakeFolders::Yes)) return false;
    // The jump state's loading picture has no title: the mission loads at once.
    for (int k = 0; k < (name == "Jump" ? 0 : 3); ++k) {
      const pf::BmpImage frame = draw(150, 22, [&](pf::Surface& s, pf::DeviceContext& dc) {
        dc.fillRect(s.bounds(), {0, 0, 0});
        std::string text = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The three frames show a growing part of the name in a brighter green: "MAIN" appears as
        // "M", "MA" and "MAIN", with green at 135, 195 and 255.
        label(dc, text.substr(0, static_cast<std::size_t>(text.size() * (k + 1) / 3)), s.bounds(), 16,
              {0, static_cast<std::uint8_t>(135 + 60 * k), 0});
      });
      if (!put(bmp / "Titles" / (name + "_" + std::to_string(k) + ".bmp"), frame)) return false;
    }
    for (const MenuPaletteRecord& p : state.palettes)
      for (int k = 0; k < 4; ++k) {
        // Each palette's picture is the size of its mask.
        const int pw = p.kind == "bottom1" ? 370 : p.kind == "bottom2" ? 100 : kLeftMaskWidth;
        const int ph = p.kind == "left" ? kLeftMaskHeight : 40;
        const pf::BmpImage picture = draw(pw, ph, [&](pf::Surface& surface, pf::DeviceContext& dc) {
          dc.fillRect(surface.bounds(), {0, 0, 0});
          dc.selectBrush(pf::Brush::solid(kPanel));
          dc.selectPen(pf::Pen::solid(kDarkGreen));
          dc.rectangle(2, 2, pw - 2, ph - 2);
          for (const MenuButtonRecord& b : p.buttons) {
            // Picture k shows all of the palette's buttons in state k, so one button's look can be
            // taken from its rectangle in the picture for that state.
            const pf::BmpImage button = kitButton(b.width, b.height, k, pictureLabel(b.name));
            for (int y = 0; y < b.height; ++y)
              for (int x = 0; x < b.width; ++x) {
                const pf::Rgba8 c = button.colorAt(x, y);
                // Takes the palette's origin off the button's place: Fly at (496, 439) in the
                // palette at (494, 418) is drawn from (2, 21).
                surface.setPixel(b.x - p.x + x, b.y - p.y + y, pf::packColor(surface.format(), c.r, c.g, c.b));
              }
          }
        });
        if (!put(bmp / "Palettes" / (p.image + "_" + std::to_string(k) + ".bmp"), picture)) return false;
      }
  }
  // The window's background, the screens' pictures and the main menu's pictures.
  if (!put(bmp / "Back.bmp", draw(640, 480, [&](pf::Surface& s, pf::DeviceContext& dc) {
             dc.fillRect(s.bounds(), {2, 8, 4});
             for (int x = 0; x < 640; x += 40) dc.fillRect({x, 0, x + 1, 480}, {6, 20, 10});
             for (int y = 0; y < 480; y += 40) dc.fillRect({0, y, 640, y + 1}, {6, 20, 10});
             dc.selectBrush(pf::Brush::none());
             dc.selectPen(pf::Pen::solid(kDarkGreen));
             // The frame is 455 x 359, one pixel larger on each side than a 453 x 357 screen
             // picture.
             dc.rectangle(154, 41, 609, 400);
             label(dc, "KOVJETS", {160, 10, 470, 38}, 22, kGreen);
           })))
    return false;
  const auto screenPicture = [&](const std::string& text, int shade) {
    // shade only lifts the green of the ground, from 12 to 22 for the main menu's pictures. An
    // empty text leaves just the grid.
    return draw(kDemoScreenWidth, kDemoScreenHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {4, static_cast<std::uint8_t>(12 + shade), 8});
      for (int x = 0; x < kDemoScreenWidth; x += 32) dc.fillRect({x, 0, x + 1, kDemoScreenHeight}, {8, 26, 14});
      for (int y = 0; y < kDemoScreenHeight; y += 32) dc.fillRect({0, y, kDemoScreenWidth, y + 1}, {8, 26, 14});
      label(dc, text, s.bounds(), 24, kGreen);
    });
  };
  // The picture for the states whose record names the screen "Menu".
  if (!put(bmp / "Screens" / "Menu.bmp", screenPicture("", 0))) return false;
  // In the same order as the Main state's buttons in demoMenuStates; the files count from 1, hence
  // k - 1 as the index.
  static const char* const kMainPictures[8] = {"TRAINING",        "CAMPAIGNS", "JUMP IN",        "MULTIPLAYER",
                                               "MISSION CREATOR", "REFERENCE", "PILOT RECORDS", "PREFERENCES"};
  for (int k = 1; k <= 8; ++k)
    if (!put(bmp / "Main" / ("Main_" + std::to_string(k) + ".bmp"), screenPicture(kMainPictures[k - 1], 10)))
      return false;
  if (!put(bmp / "Mis" / "Wait.bmp", screenPicture("PLEASE WAIT", 0))) return false;
  // The palette masks (black where the palette shows), the clip frames and the pause patterns.
  const fs::path misc0 = bmp / "Misc";
  // The masks are black all over, so the whole rectangle of a palette shows.
  if (!put(misc0 / "MaskLeft.bmp", solid(kLeftMaskWidth, kLeftMaskHeight, 0, 0, 0)) ||
      !put(misc0 / "MaskBottom1.bmp", solid(370, 40, 0, 0, 0)) || !put(misc0 / "MaskBottom2.bmp", solid(100, 40, 0, 0, 0)))
    return false;
  for (int k = 1; k <= 5; ++k) {
    const auto clip = [&](bool closed) {
      return draw(110, 17, [&](pf::Surface& s, pf::DeviceContext& dc) {
        dc.fillRect(s.bounds(), {2, 8, 4});
        // The bar grows by 22 pixels with each k and fills the whole width of 110 at k = 5. The
        // closed series differs only in its darker green.
        dc.fillRect({0, 7, 22 * k, 10}, closed ? pf::Rgb{0, 90, 0} : kGreen);
      });
    };
    if (!put(misc0 / ("UpClip" + std::to_string(k) + ".bmp"), clip(false)) ||
        !put(misc0 / ("LowClip" + std::to_string(k) + ".bmp"), clip(false)) ||
        !put(misc0 / ("LowClipC" + std::to_string(k) + ".bmp"), clip(true)))
      return false;
  }
  if (!put(misc0 / "pat1.bmp", draw(640, 480, [](pf::Surface& s, pf::DeviceContext&) {
             // A checkerboard of single black and white pixels: neighbours in a row or column
             // differ, since x + y changes between odd and even.
             for (int y = 0; y < 480; ++y)
               for (int x = 0; x < 640; ++x)
                 s.setPixel(x, y, (x + y) % 2 ? pf::packColor(s.format(), 255, 255, 255) : pf::packColor(s.format(), 0, 0, 0));
           })) ||
      !put(misc0 / "pat2.bmp", solid(640, 480, 0, 24, 0)) || !putButton(misc0, "MainBut", 32, 36, "M") ||
      !putButton(misc0, "QuitBut", 32, 36, "Q") || !putButton(misc0, "BackBut", 100, 20, "BACK"))
    return false;
  // The credits: their text, pictures and music.
  if (!pf::writeFileBytes(root / "Txt" / "credits.trx", creditsText(), pf::MakeFolders::Yes)) return false;
  // Nine pictures, cr0.bmp to cr8.bmp, one full turn of the hue. They are finished file bytes, so
  // they go through writeFileBytes and not through put.
  for (int k = 0; k <= 8; ++k)
    if (!pf::writeFileBytes(bmp / "Screens" / ("cr" + std::to_string(k) + ".bmp"), creditsPictureBytes(k),
                            pf::MakeFolders::Yes))
      return false;
  // The menu's sounds.
  std::error_code ec;
  // writeWav gets no request to make folders, unlike writeFileBytes, so the folder is made here
  // first.
  fs::create_directories(root / "Wav", ec);
  if (!shellwriters::writeWav((root / "Wav" / "PaletteIn.wav").string(), shellwriters::clickSound(700.0, 250)) ||
      !shellwriters::writeWav((root / "Wav" / "PaletteOut.wav").string(), shellwriters::clickSound(500.0, 250)) ||
      !shellwriters::writeWav((root / "Wav" / "Menu_M.WAV").string(), menuMusic()) ||
      !shellwriters::writeWav((root / "Wav" / "credits.wav").string(), menuMusic()))
    return false;
  // The kit.
  const fs::path misc = bmp / "Misc", frame = bmp / "FrameWnd";
  // The kit's pictures are written in one chain of tests, so the first failure skips the rest.
  // Button sets add _0 to _3 to the name, while single pictures such as ScrThumb.bmp are drawn in
  // one look only.
  if (!put(misc / "LoginCaret.bmp", solid(2, 12, 0, 255, 0)) || !put(misc / "dlg.bmp", panel(232, 140)) ||
      !put(misc / "edit.bmp", panel(188, 20)) || !putButton(misc, "bCnfrm", 96, 26, "OK") ||
      !putButton(misc, "bCancl", 96, 26, "CANCEL") || !put(misc / "ScrTrack.bmp", panel(14, 200)) ||
      !put(misc / "ScrThumb.bmp", kitButton(12, 24, 1, "")) || !putButton(misc, "ScrUp", 14, 14, "^") ||
      !putButton(misc, "ScrDown", 14, 14, "v") || !put(misc / "CmbFrame.bmp", solid(400, 400, 0, 80, 0)) ||
      !put(misc / "CmbEdit.bmp", panel(140, 18)) || !putButton(misc, "CmbBut", 18, 18, "v") ||
      !put(misc / "CmbRows.bmp", panel(400, 400, false)) || !put(misc / "CmbSel.bmp", solid(400, 40, 10, 70, 20)) ||
      !put(misc / "ListBack.bmp", panel(180, 100)) || !put(misc / "ListRow.bmp", panel(180, 20, false)) ||
      !put(misc / "ListSel.bmp", solid(180, 20, 10, 70, 20)))
    return false;
  if (!put(frame / "VertBorder.bmp", solid(4, 600, 0, 120, 30)) ||
      !put(frame / "HorzBorder.bmp", solid(800, 4, 0, 120, 30)) ||
      !put(frame / "crnr_ul.bmp", solid(8, 8, 0, 220, 60)) || !put(frame / "crnr_ur.bmp", solid(8, 8, 0, 220, 60)) ||
      !put(frame / "crnr_bl.bmp", solid(8, 8, 0, 220, 60)) || !put(frame / "crnr_br.bmp", solid(8, 8, 0, 220, 60)) ||
      !put(frame / "Title_A.bmp", titleBar(640, 14, true)) || !put(frame / "Title_NA.bmp", titleBar(640, 14, false)) ||
      !putButton(frame, "CloseBut", 14, 14, "x") || !putButton(frame, "MaxBut", 14, 14, "+") ||
      !putButton(frame, "MinBut", 14, 14, "_") || !putButton(frame, "NormBut", 14, 14, "o"))
    return false;
  // The rich-text view's scroll bar, the chat window's background and the frames' captions.
  const auto caption = [&](const std::string& text) {
    // Caption strips share one size, 90 x 14, so a longer text than these would have to fit that
    // width at size 11.
    return draw(90, 14, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {0, 40, 10});
      label(dc, text, s.bounds(), 11, kGreen);
    });
  };
  if (!put(frame / "Scroll.bmp", panel(14, 300)) || !put(frame / "Slider.bmp", kitButton(12, 24, 1, "")) ||
      !putButton(frame, "SlUpB", 14, 14, "v") || !putButton(frame, "SlDownB", 14, 14, "^") ||
      !put(frame / "Back.bmp", solid(640, 480, 0, 18, 6)) || !put(frame / "Chat_T.bmp", caption("CHAT")) ||
      !put(frame / "Brief_T.bmp", caption("BRIEFING")) || !put(frame / "Targ_T.bmp", caption("TARGET")) ||
      !put(frame / "Obj_T.bmp", caption("OBJECTIVES")) || !put(frame / "Logo.bmp", solid(60, 40, 20, 90, 40)) ||
      !put(frame / "TVw_Off.bmp", solid(370, 15, 10, 40, 16)) || !put(frame / "TVw_On.bmp", solid(370, 15, 40, 160, 60)))
    return false;
  // The progress bar and the key font.
  const fs::path mis = bmp / "Mis";
  // The two backgrounds differ in where the bar goes, while bar and slider are shared. The calls
  // run from left to right and stop at the first false, so a failure in one page's writer leaves
  // the later pages unwritten.
  return put(mis / "PBBack.bmp", progressBackground(false)) && put(mis / "PBBack2.bmp", progressBackground(true)) &&
         put(mis / "PBBar.bmp", progressBar()) && put(mis / "PBSlider.bmp", progressSlider()) &&
         pf::writeFileBytes(root / "Fnt" / "key.fnt", keyFontBytes("key"), pf::MakeFolders::Yes) &&
         writePilotLogFiles(root) && writePreferenceFiles(root) && writeMissionListFiles(root) &&
         writeDebriefAndReferencePictures(root) && writeLanFiles(root) && writeBriefingMapFiles(root);
}

}  // namespace menuwriters
