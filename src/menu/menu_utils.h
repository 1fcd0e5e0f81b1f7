// Small pieces the front end shares: the progress bar drawn while a mission loads, the
// fitted fonts and the fonts installed from files, and a few geometry and file tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "menu/key_font.h"
#include "menu/skin_wnd.h"
#include "mission/mission_loading_bar.h"

// The bar on the wait picture while a mission loads. It draws on a target surface (the
// menu's picture) and hands each drawn frame to a presenter; the mission loader moves it
// while it is the installed loading bar (setMissionProgressBar).
class MissionProgressBar final : public MissionLoadingBar {
 public:
  using Present = std::function<void()>;
  // variant: the second background (a mission started from the side selection).
  MissionProgressBar(kov::platform::Surface* target, bool variant, Present present = {});
  // Draws the bar for percent 0..100 (clamped); returns 1.
  int draw(int percent) override;

  // Where the bar lies on the target.
  int barX() const { return _variant ? 19 : 26; }
  int barY() const { return _variant ? 282 : 172; }
  static int barLength(int percent);

 private:
  kov::platform::Surface* _target;
  bool _firstDraw = true;
  bool _variant;
  Present _present;
  Picture _background, _bar, _slider, _work;
};

// The progress bar of the mission being loaded, when the menu shows one. Setting it also
// makes it the bar the mission loader draws (null: none).
MissionProgressBar* missionProgressBar();
void setMissionProgressBar(MissionProgressBar* bar);

// A font whose character height makes the alphabet pixelHeight pixels high (the GDI
// CreateFont arguments; those that have no meaning here are passed through unused).
std::shared_ptr<kov::platform::Font> createFittedFont(int pixelHeight, int width, int escapement, int orientation,
                                                      int weight, bool italic, bool underline, bool strikeOut,
                                                      int charSet, int outPrecision, int clipPrecision, int quality,
                                                      int pitchAndFamily, const std::string& face);
// The usual short form: "Arial" of a pixel height and weight.
std::shared_ptr<kov::platform::Font> createFittedFont(int pixelHeight, int weight = 400, bool italic = false,
                                                      const std::string& face = "Arial");

// Registers a bitmap font file (key.fnt format); returns the font when its family name
// equals the file's base name, else null (the file stays registered until removeFont).
std::shared_ptr<KeyFont> installFont(const std::string& path);
// Removes every registration of the file.
void removeFont(const std::string& path);
bool isFontInstalled(const std::string& path);

// The keyboard-layout switch of the front end has nothing to do here.
inline void selectEnglishKeyboard() {}

bool fileExists(const std::string& path);
inline bool pointInRect(int x, int y, int left, int top, int right, int bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}
inline bool pointInCircle(int x, int y, int cx, int cy, int radius) {
  const long long dx = x - cx, dy = y - cy;
  return static_cast<float>(radius) * static_cast<float>(radius) >= static_cast<float>(dx * dx + dy * dy);
}

struct MenuPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  void clear() { x = y = 0; }
  void set(std::int32_t nx, std::int32_t ny) {
    x = nx;
    y = ny;
  }
};
