// Writers of the front end's files for the demo world and for tests: menu state files
// (token tables), the skinned kit's pictures in one style (dark panels, green lines and
// text), the mission progress bar's pictures and the key-label bitmap font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_state_format.h"
#include "platform/bmp.h"
#include "platform/gdi.h"
#include "platform/surface.h"

namespace menuwriters {

// The text of a state file: one record per line, or everything on one line.
std::string menuStateText(const MenuStateRecord& state, bool oneLine = false);
// Like menuStateText, but palettes of other kinds can be written as well (they are read and
// dropped): palettes in file order with their kinds as given.
std::string menuStateTextWithPalettes(const MenuStateRecord& state, const std::vector<MenuPaletteRecord>& palettes,
                                      bool oneLine);

// The data names of the menu states and their demo records.
std::vector<std::pair<std::string, MenuStateRecord>> demoMenuStates();

// Only the state files, without palettes (a menu that enters every state at once).
bool writeMenuStateFiles(const std::filesystem::path& menuRoot);

// The credits: an 8-bit picture "Bmp\Screens\cr<number>.bmp" (640 x 480) and the text.
std::vector<std::uint8_t> creditsPictureBytes(int number);
std::string creditsText();

// Pictures.
kov::platform::BmpImage panel(int width, int height, bool framed = true);
// A kit button in state 0 up, 1 half down, 2 down, 3 disabled, with a label (may be empty).
kov::platform::BmpImage kitButton(int width, int height, int state, const std::string& label);
kov::platform::BmpImage titleBar(int width, int height, bool active);
kov::platform::BmpImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
kov::platform::BmpImage progressBackground(bool variant);
kov::platform::BmpImage progressBar();
// Upper half the slider, lower half its mask (black where the slider is).
kov::platform::BmpImage progressSlider();

// The key-label font in its file form; family is the name stored in it.
std::vector<std::uint8_t> keyFontBytes(const std::string& family, int cellHeight = 9);

// The preference words of prefs.dat (its first 117 bytes: "PREFS" and 28 words in the
// file's order). A file of these alone keeps the program's own key table, with the buttons
// its joystick key maps give.
struct PrefsWords {
  std::uint32_t soundMuted = 0;
  float engineVolume = 0.8f, effectsVolume = 1.0f, speechVolume = 1.0f, musicVolume = 1.0f;
  std::uint32_t graphicsToggle1 = 1, viewWord1 = 1, viewWord13 = 1, hardware3D = 1;
  float terrainDetail = 0.75f, detailLevel1 = 1.0f, detailLevel2 = 1.0f;
  std::uint32_t stickAxesOn = 1, throttleAxisOn = 0, rudderAxisOn = 0;
  // simOption10, 11, 12, 13, 14, 15, 16, 9, then 20, then 7, 8, 6, 17 (the file's order).
  std::uint32_t gameplay[13] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
};
std::vector<std::uint8_t> prefsWordsBytes(const PrefsWords& words);
// The demo world's preferences: the defaults with the joystick's throttle axis on, which the
// demo flight scripts fly with.
PrefsWords demoPrefsWords();

// Writes every front-end file under the menu data root; false on the first failure.
bool writeMenuFiles(const std::filesystem::path& menuRoot);

// The drawing helpers the page writers share: a picture painted on a 32-bit surface, a
// picture file (folders made), and a kit button's four state pictures "<base>_<0..3>.bmp".
kov::platform::BmpImage drawPicture(int width, int height,
                                    const std::function<void(kov::platform::Surface&, kov::platform::DeviceContext&)>& paint);
bool putPicture(const std::filesystem::path& path, const kov::platform::BmpImage& image);
bool putButtonSet(const std::filesystem::path& folder, const std::string& base, int width, int height,
                  const std::string& label);
// A label in the writers' bold Arial, centred in the rectangle.
void drawLabel(kov::platform::DeviceContext& dc, const std::string& text, kov::platform::Rect rect, int height,
               kov::platform::Rgb colour);

// The pilot log's pictures (Bmp\Log with its stock photos), the preference pages (Bmp\Pref),
// their test sounds (Wav\Pref) and the sums font Fnt\hud.fnt.
bool writePilotLogFiles(const std::filesystem::path& menuRoot);
bool writePreferenceFiles(const std::filesystem::path& menuRoot);
// The network game's pictures: the session list (Bmp\Lan) and the session and side screens.
bool writeLanFiles(const std::filesystem::path& menuRoot);

}  // namespace menuwriters
