// The pictures of the pilot log (roster list, tabs, pages, stamps, tally icons and the
// thirteen stock pilot photos) and of the preference pages (each page as drawn normally and
// with every control lit, the slider knob, the score strip, the key page), the preference
// test sounds and the sums font.
#include <cmath>

#include "menu/preference_layout.h"
#include "menuwriters/menu_writers.h"
#include "platform/file_io.h"
#include "platform/wav.h"
#include "shellwriters/shell_writers.h"

namespace menuwriters {

namespace pf = kov::platform;
namespace fs = std::filesystem;
using prefs_layout::Box;

namespace {

constexpr pf::Rgb kGreen{0, 255, 0};
constexpr pf::Rgb kDim{0, 110, 0};
constexpr pf::Rgb kPanel{8, 22, 12};
constexpr pf::Rgb kLit{20, 90, 30};
// The pilot log pages are drawn at 420 x 290; the preference pages at 453 x 357, the size
// demoMenuStates gives the demo screens.
constexpr int kPageWidth = 420, kPageHeight = 290;
constexpr int kScreenWidth = 453, kScreenHeight = 357;

// Selects the empty brush first, so the rectangle draws only its outline and the fill already
// inside stays. Both the empty brush and the pen stay selected afterwards, so a caller that wants
// a filled shape next has to select its own brush.
void frame(pf::DeviceContext& dc, int l, int t, int r, int b, pf::Rgb colour = kDim) {
  dc.selectBrush(pf::Brush::none());
  dc.selectPen(pf::Pen::solid(colour));
  dc.rectangle(l, t, r, b);
}

// The text is centred in the box both ways by drawLabel, so a label's left edge depends on its
// length, not only on l.
void text(pf::DeviceContext& dc, const std::string& s, int l, int t, int r, int b, int height = 11, pf::Rgb c = kGreen) {
  drawLabel(dc, s, {l, t, r, b}, height, c);
}

// Ground and outer frame are drawn before the page's own content, so whatever paint draws lies on
// top of them.
pf::BmpImage page(const std::function<void(pf::DeviceContext&)>& paint) {
  return drawPicture(kPageWidth, kPageHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), kPanel);
    frame(dc, 0, 0, kPageWidth, kPageHeight);
    paint(dc);
  });
}

// A stock pilot photo: a face of its own shape and colours on a tinted ground.
pf::BmpImage pilotPhoto(int n) {
  return drawPicture(69, 93, [&](pf::Surface& s, pf::DeviceContext& dc) {
    // The remainder keeps every shade between 60 and 209, so the cast to a byte loses nothing. For
    // n = 0 and k = 1 it is 60 + 53 = 113.
    const auto shade = [&](int k) { return static_cast<std::uint8_t>(60 + (n * 37 + k * 53) % 150); };
    // The tints grow with n instead of wrapping. At n = 13 the ground is {0, 108, 72} and the
    // skin's red below is 170 + 65 = 235; from n = 18 on that red would pass 255 and wrap in the
    // cast.
    dc.fillRect(s.bounds(), {0, static_cast<std::uint8_t>(30 + n * 6), static_cast<std::uint8_t>(20 + n * 4)});
    dc.selectPen(pf::Pen::solid({0, 0, 0}));
    dc.selectBrush(pf::Brush::solid({shade(1), shade(2), 40}));  // the flight suit
    // The ellipse reaches down to 120 in a picture 93 high, so only its upper part shows, as
    // shoulders.
    dc.ellipse(4, 62, 65, 120);
    dc.selectBrush(pf::Brush::solid({static_cast<std::uint8_t>(170 + n * 5), static_cast<std::uint8_t>(130 + n * 4), 100}));
    // Half the face's width: 14, 16, 18 or 20 as n % 4 goes from 0 to 3. Photo 7 gets 14 + 3 * 2 =
    // 20, a face from x 14 to 54.
    const int w = 14 + n % 4 * 2;
    dc.ellipse(34 - w, 18, 34 + w, 62);  // the face
    dc.selectBrush(pf::Brush::solid({shade(3), shade(4), shade(5)}));  // the helmet
    // Drawn after the face so that it covers the forehead. Its lower edge is at 26, 29 or 32,
    // which stays above the eyes at 36.
    dc.rectangle(34 - w - 1, 12, 34 + w + 1, 26 + n % 3 * 3);
    dc.selectBrush(pf::Brush::solid({0, 0, 0}));
    dc.ellipse(26, 36, 30, 40);
    dc.ellipse(38, 36, 42, 40);
    dc.moveTo(28, 50 + n % 2);
    dc.lineTo(40, 50 + n % 2);
  });
}

// Six tally icons side by side: air, ground and naval, three spare, structures.
pf::BmpImage tallyIcons(pf::Rgb colour) {
  // Each icon has a cell 30 pixels wide. The aircraft is in cell 0 (x 4 to 26), the tank in cell 1
  // (36 to 58) and the building in cell 5 (156 to 174); cells 2 to 4 show only the ground colour.
  return drawPicture(180, 22, [&](pf::Surface& s, pf::DeviceContext& dc) {
    dc.fillRect(s.bounds(), kPanel);
    dc.selectPen(pf::Pen::solid(colour));
    dc.selectBrush(pf::Brush::solid(colour));
    // An aircraft, a tank, then a building.
    dc.rectangle(4, 9, 26, 12);
    dc.rectangle(12, 3, 17, 19);
    dc.rectangle(36, 10, 54, 18);
    dc.rectangle(41, 6, 49, 10);
    dc.rectangle(49, 7, 58, 8);
    dc.rectangle(156, 6, 174, 20);
    dc.rectangle(162, 2, 168, 6);
  });
}

// A slider page's two pictures: the tracks drawn empty and drawn lit.
void sliderTrack(pf::DeviceContext& dc, const Box& b, bool lit, const std::string& name) {
  // Only the fill depends on lit; frame and name are the same in both pictures. The name takes the
  // strip from 18 to 2 pixels above the track, so a slider's box needs that much free space over
  // it.
  dc.fillRect({b.left, b.top, b.right, b.bottom}, lit ? pf::Rgb{0, 160, 40} : pf::Rgb{14, 40, 20});
  frame(dc, b.left, b.top, b.right, b.bottom);
  text(dc, name, b.left, b.top - 18, b.left + 160, b.top - 2, 11, kDim);
}

// Fill, frame and text all change with lit. The fill has to come first, because it covers the
// whole box and would hide the other two.
void toggleBox(pf::DeviceContext& dc, const Box& b, bool lit, const std::string& name) {
  dc.fillRect({b.left, b.top, b.right, b.bottom}, lit ? kLit : kPanel);
  frame(dc, b.left, b.top, b.right, b.bottom, lit ? kGreen : kDim);
  text(dc, name, b.left, b.top, b.right, b.bottom, 10, lit ? kGreen : kDim);
}

// Writes base_0.bmp with the controls unlit and base_1.bmp with them lit. The same paint function
// draws both, so a control lies at the same place in the two pictures. It returns at the first
// failed write, and a _0 picture already written stays on disk.
bool putPage(const fs::path& folder, const std::string& base, const std::function<void(pf::DeviceContext&, bool)>& paint) {
  for (int lit = 0; lit < 2; ++lit) {
    const pf::BmpImage picture = drawPicture(kScreenWidth, kScreenHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
      dc.fillRect(s.bounds(), {4, 12, 8});
      paint(dc, lit != 0);
    });
    if (!putPicture(folder / (base + "_" + std::to_string(lit) + ".bmp"), picture)) return false;
  }
  return true;
}

// Builds mono 16-bit samples at 22050 Hz; the count is cut to a whole number, so half a second
// gives 11025 samples, or 22050 bytes.
pf::WavSound tone(double hz, double seconds, double wobble) {
  pf::WavSound sound;
  sound.channels = 1;
  sound.sampleRate = 22050;
  sound.bitsPerSample = 16;
  const int n = static_cast<int>(22050 * seconds);
  for (int i = 0; i < n; ++i) {
    const double t = i / 22050.0;
    // f swings about hz three times a second by the share given in wobble: 110 Hz with 0.02 gives
    // values from 107.8 to 112.2.
    const double f = hz * (1.0 + wobble * std::sin(2 * M_PI * 3.0 * t));
    const auto v = static_cast<std::int16_t>(6000.0 * std::sin(2 * M_PI * f * t));
    // WAV samples are stored low byte first. The mask also works for negative values: -2 becomes
    // 0xFE, then 0xFF.
    sound.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    sound.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return sound;
}

}  // namespace

// Writes in a fixed order and returns false at the first failure; what was written before that
// stays on disk.
bool writePilotLogFiles(const fs::path& root) {
  const fs::path log = root / "Bmp" / "Log";
  // The roster list: the scroll bar at the left, the names to its right.
  if (!putPicture(log / "PilotsLB.bmp", drawPicture(110, 210, [&](pf::Surface& s, pf::DeviceContext& dc) {
        dc.fillRect(s.bounds(), kPanel);
        frame(dc, 0, 0, 110, 210);
        // The names' box is 104 - 27 = 77 wide, which leaves the 75 pixels of a roster row inside
        // its one-pixel outline.
        frame(dc, 27, 10, 104, 200);
      })) ||
      // Rows of the roster (75 x 17) and of the key page (400 x 30) are cut from the same pictures.
      !putPicture(log / "Item.bmp", solid(400, 30, 8, 22, 12)) || !putPicture(log / "HiItem.bmp", solid(400, 30, 20, 80, 30)) ||
      !putPicture(log / "Slider.bmp", kitButton(15, 20, 1, "")) || !putButtonSet(log, "SlUpB", 15, 14, "^") ||
      !putButtonSet(log, "SlDownB", 15, 14, "v"))
    return false;
  // The tab strip with one tab lit in each picture.
  static const char* const kTabs[4] = {"Dossier", "Records", "Kills", "Losses"};
  // Five edges bound four tabs, given in the coordinates of the page the strip belongs to. Taking
  // off 26 makes them picture coordinates: the second tab runs from 116 to 214, and the last edge
  // becomes 388 - 26 = 362, the picture's width.
  static constexpr int kTabEdges[5] = {26, 142, 240, 311, 388};
  for (int k = 0; k < 4; ++k)
    if (!putPicture(log / (std::string(kTabs[k]) + "B.bmp"), drawPicture(362, 26, [&](pf::Surface& s, pf::DeviceContext& dc) {
          dc.fillRect(s.bounds(), kPanel);
          for (int t = 0; t < 4; ++t) {
            const int l = kTabEdges[t] - 26, r = kTabEdges[t + 1] - 26;
            // Only tab k is filled; the others keep the panel colour from the first fill. The fill
            // comes before the frame and the name so that both stay visible.
            if (t == k) dc.fillRect({l, 0, r, 26}, kLit);
            frame(dc, l, 0, r, 26, t == k ? kGreen : kDim);
            text(dc, kTabs[t], l, 0, r, 26, 12, t == k ? kGreen : kDim);
          }
        })))
      return false;
  if (!putPicture(log / "Dossier.bmp", page([&](pf::DeviceContext& dc) {
        text(dc, "NAME", 10, 30, 100, 48);
        text(dc, "CALLSIGN", 10, 64, 100, 82);
        dc.fillRect({106, 30, 276, 48}, {4, 14, 8});
        dc.fillRect({106, 64, 276, 82}, {4, 14, 8});
        // The frame is 73 x 97, which leaves two pixels on each side of a 69 x 93 pilot photo.
        frame(dc, 286, 30, 359, 127);
        text(dc, "RANK", 10, 144, 76, 160);
        text(dc, "POINTS", 10, 176, 92, 192);
        text(dc, "MISSIONS PASSED", 10, 208, 136, 224);
      })))
    return false;
  if (!putPicture(log / "Records.bmp", page([&](pf::DeviceContext& dc) {
        // Each row's name with its top. Rows are 15 pixels apart within a group and 17 where a new
        // group starts, at WAR 1, NORTH and SCRAMBLE, so the tops are listed instead of computed.
        static const std::pair<const char*, int> kRows[] = {{"BASIC", 64},     {"COMBAT", 79},  {"WAR 1", 96},
                                                            {"WAR 2", 111},    {"WAR 3", 126},  {"NORTH", 143},
                                                            {"EAST", 158},     {"WEST", 173},   {"SCRAMBLE", 190}};
        for (const auto& [name, y] : kRows) text(dc, name, 10, y, 112, y + 14, 10, kDim);
        // Column heads are 35 wide at a step of 36, so neighbours are one pixel apart: column 1 is
        // 118 to 153, column 2 is 154 to 189.
        for (int n = 1; n <= 9; ++n) text(dc, std::to_string(n), (n - 1) * 36 + 118, 44, (n - 1) * 36 + 153, 60, 10, kDim);
      })) ||
      !putPicture(log / "Kills.bmp", page([&](pf::DeviceContext& dc) {
        text(dc, "AIR", 10, 14, 70, 30, 11, kDim);
        text(dc, "GROUND", 10, 88, 70, 104, 11, kDim);
        text(dc, "BUILDINGS", 10, 166, 70, 182, 11, kDim);
      })) ||
      !putPicture(log / "Losses.bmp", page([&](pf::DeviceContext& dc) {
        // The same three headings at the same places as on Kills.bmp, so the two pages share one
        // layout; move a heading in both.
        text(dc, "AIR", 10, 14, 70, 30, 11, kDim);
        text(dc, "GROUND", 10, 88, 70, 104, 11, kDim);
        text(dc, "BUILDINGS", 10, 166, 70, 182, 11, kDim);
      })) ||
      !putPicture(log / "Passed.bmp", drawPicture(35, 14, [&](pf::Surface& s, pf::DeviceContext& dc) {
        // The stamp is 35 x 14, as wide as a column head of the Records page and as high as its
        // row names' boxes.
        dc.fillRect(s.bounds(), {0, 90, 20});
        text(dc, "OK", 0, 0, 35, 14, 10);
      })) ||
      !putPicture(log / "Failed.bmp", drawPicture(35, 14, [&](pf::Surface& s, pf::DeviceContext& dc) {
        dc.fillRect(s.bounds(), {110, 10, 10});
        text(dc, "FAIL", 0, 0, 35, 14, 10, {255, 200, 200});
      })) ||
      !putPicture(log / "EnemyIc.bmp", tallyIcons({230, 60, 40})) || !putPicture(log / "KovIc.bmp", tallyIcons({60, 220, 60})))
    return false;
  // Writes fourteen pictures, 0.bmp to 13.bmp. pilotPhoto depends on n alone, so a number gives
  // the same face on every run.
  for (int n = 0; n < 14; ++n)
    if (!putPicture(log / "Pilots" / (std::to_string(n) + ".bmp"), pilotPhoto(n))) return false;
  // "hud" is only the family name stored in the file; keyFontBytes takes the glyphs from Arial,
  // here in a cell 12 high.
  return pf::writeFileBytes(root / "Fnt" / "hud.fnt", keyFontBytes("hud", 12), pf::MakeFolders::Yes);
}

// Every control's place comes from prefs_layout, so the pictures follow that header when a box is
// moved there. Returns false at the first picture or sound that cannot be written.
bool writePreferenceFiles(const fs::path& root) {
  namespace L = prefs_layout;
  const fs::path pref = root / "Bmp" / "Pref";
  // The names are matched to the layout's boxes by index alone. Reordering a name array or its box
  // array by itself puts wrong labels on the controls, and both need at least as many entries as
  // the loops below count.
  static const char* const kSoundNames[5] = {"SPEAKERS", "MUSIC", "ENGINES", "EFFECTS", "SPEECH"};
  static const char* const kToggleNames[4] = {"SMOKE TRAILS", "TERRAIN 3D", "DAYLIGHT", "3D HARDWARE"};
  static const char* const kGraphicsNames[3] = {"TERRAIN DETAIL", "OBJECT DETAIL", "SCENERY DETAIL"};
  static const char* const kLeftNames[7] = {"AUTO RUDDER", "NO BLACKOUT", "NO SPIN", "NO LIMITS",
                                            "BELLY LANDING", "EASY GUNNERY", "LABELS"};
  static const char* const kMiddleNames[3] = {"ROOKIE FOES", "REGULAR FOES", "ACE FOES"};
  static const char* const kRightNames[4] = {"INVULNERABLE", "NO CRASHES", "UNLIMITED AMMO", "UNLIMITED FUEL"};
  const bool pages =
      putPage(pref, "Sound",
              [&](pf::DeviceContext& dc, bool lit) {
                for (int k = 0; k < 5; ++k) sliderTrack(dc, L::kSoundSliders[k], lit, kSoundNames[k]);
                toggleBox(dc, L::kMuteBox, lit, "MUTE");
              }) &&
      putPage(pref, "Graph",
              [&](pf::DeviceContext& dc, bool lit) {
                for (int k = 0; k < 3; ++k) sliderTrack(dc, L::kGraphicsSliders[k], lit, kGraphicsNames[k]);
                for (int k = 0; k < 4; ++k) toggleBox(dc, L::kGraphicsToggles[k], lit, kToggleNames[k]);
              }) &&
      putPage(pref, "Cntrl",
              [&](pf::DeviceContext& dc, bool lit) {
                static const char* const kColumns[3] = {"STICK", "RUDDER", "THROTTLE"};
                for (int c = 0; c < 3; ++c) {
                  // Entry 0 of a column is the ON box and entry 1 the OFF box. The column's head
                  // is placed from the ON box, 30 to 12 pixels above its top.
                  const Box& on = L::kDeviceChoices[c][0];
                  text(dc, kColumns[c], on.left, on.top - 30, on.left + 90, on.top - 12, 11, kDim);
                  toggleBox(dc, on, lit, "   ON");
                  toggleBox(dc, L::kDeviceChoices[c][1], lit, "   OFF");
                }
              }) &&
      putPage(pref, "GameP", [&](pf::DeviceContext& dc, bool lit) {
        for (int k = 0; k < 7; ++k) toggleBox(dc, L::kGameplayLeft[k], lit, kLeftNames[k]);
        for (int k = 0; k < 3; ++k) toggleBox(dc, L::kGameplayMiddle[k], lit, kMiddleNames[k]);
        for (int k = 0; k < 4; ++k) toggleBox(dc, L::kGameplayRight[k], lit, kRightNames[k]);
      });
  if (!pages) return false;
  // The key page: the column heads above the list, the scroll bar's track at the right.
  if (!putPicture(pref / "Cntrl_2.bmp", drawPicture(kScreenWidth, kScreenHeight, [&](pf::Surface& s, pf::DeviceContext& dc) {
        // The key page is drawn once, without putPage, so it has no lit twin; its _2 follows the
        // _0 and _1 of the "Cntrl" page.
        dc.fillRect(s.bounds(), {4, 12, 8});
        text(dc, "ACTION", 11, 30, 181, 50, 12);
        text(dc, "KEY", 187, 30, 328, 50, 12);
        text(dc, "BUTTON", 331, 30, 409, 50, 12);
        const Box& list = L::kKeyList;
        dc.fillRect({list.left, list.top, list.right, list.bottom}, kPanel);
        dc.fillRect({L::kKeyScroll.left, L::kKeyScroll.top, L::kKeyScroll.right, L::kKeyScroll.bottom}, {14, 40, 20});
      })) ||
      !putPicture(pref / "sldCntrl.bmp", kitButton(11, 20, 1, "")) || !putButtonSet(pref, "SlUpB", 11, 12, "^") ||
      !putButtonSet(pref, "SlDownB", 11, 12, "v") || !putButtonSet(pref, "DefBut", 80, 22, "DEFAULTS") ||
      !putPicture(pref / "slider.bmp", progressSlider()))
    return false;
  // The score strip: frame k shows the factor (24 - k) / 20.
  if (!putPicture(pref / "Score.bmp",
                  drawPicture(L::kScoreWidth, L::kScoreHeight * L::kScoreFrames, [&](pf::Surface& s, pf::DeviceContext& dc) {
                    dc.fillRect(s.bounds(), kPanel);
                    for (int k = 0; k < L::kScoreFrames; ++k) {
                      const int top = k * L::kScoreHeight;
                      // Steps down by 5 from 120 percent: frame 0 shows 120, frame 4 shows 100 and
                      // frame 24 would show 0. The frames are stacked downwards, frame k starting
                      // at k times the frame height.
                      const int percent = (24 - k) * 5;
                      frame(dc, 0, top, L::kScoreWidth, top + L::kScoreHeight);
                      text(dc, "SCORE " + std::to_string(percent) + "%", 0, top, L::kScoreWidth, top + L::kScoreHeight, 13);
                    }
                  })))
    return false;
  // The folder is made before writeWav needs it. With an error code the call reports file system
  // errors there instead of throwing; the code is not read, so success is judged by the writes
  // below.
  std::error_code ec;
  fs::create_directories(root / "Wav" / "Pref", ec);
  return shellwriters::writeWav((root / "Wav" / "Pref" / "Engines.wav").string(), tone(110.0, 1.0, 0.02)) &&
         shellwriters::writeWav((root / "Wav" / "Pref" / "Speech.wav").string(), tone(330.0, 1.0, 0.2)) &&
         shellwriters::writeWav((root / "Wav" / "Pref" / "Sfx.wav").string(), tone(880.0, 0.5, 0.5));
}

}  // namespace menuwriters
