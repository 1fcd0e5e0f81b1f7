/*
 * Draws the mission loading bar and keeps the registers behind the front end's bar and font files.
 * The current bar is a plain pointer that is not owned here, and setMissionProgressBar() keeps it
 * in step with the bar the loader draws. Each frame of the bar is put together on a small strip
 * and copied to the target in one go. Font files are registered under the path text as given, so
 * removing or testing one needs the same spelling.
 */
#include "menu/menu_utils.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "kernel/uplink.h"
#include "platform/file_io.h"

namespace {

MissionProgressBar*& progressStorage() {
  static MissionProgressBar* bar = nullptr;
  return bar;
}

std::map<std::string, int>& fontRegistrations() {
  static std::map<std::string, int> registry;
  return registry;
}

}  // namespace

MissionProgressBar* missionProgressBar() { return progressStorage(); }
void setMissionProgressBar(MissionProgressBar* bar) {
  // The old bar is taken out before the new one goes in, so the loader is not left with a bar its
  // owner is about to delete. Owners must pass null here before deleting the current bar.
  if (MissionProgressBar* old = progressStorage()) UpLink<MissionLoadingBar>::remove(old);
  progressStorage() = bar;
  if (bar) UpLink<MissionLoadingBar>::install(bar);
}

MissionProgressBar::MissionProgressBar(kov::platform::Surface* target, bool variant, Present present)
    : _target(target), _variant(variant), _present(std::move(present)) {
  _background = loadMenuPicture(variant ? "Bmp\\Mis\\PBBack2.bmp" : "Bmp\\Mis\\PBBack.bmp");
  _bar = loadMenuPicture("Bmp\\Mis\\PBBar.bmp");
  _slider = loadMenuPicture("Bmp\\Mis\\PBSlider.bmp");
  // The strip has room for the slider at full length: at 100 percent the bar is 399 long and the
  // slider starts at 393, so it ends one column before the strip does.
  _work = makePicture((_slider ? _slider->width() : 0) + 394, 15);
}

int MissionProgressBar::barLength(int percent) {
  // The product in double precision with 0.01 as a float: 1 % of the 400 pixels is 3.99.
  return static_cast<int>(static_cast<double>(percent * 400) * static_cast<double>(0.01f));
}

int MissionProgressBar::draw(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (!_target || !_work) return 1;
  if (_firstDraw) {
    if (_background) {
      if (_variant) {
        // The variant puts down only the rows from 200 on, at their own place, and leaves what the
        // target shows above them. Later draws touch nothing but the strip.
        const kov::platform::Rect rows{0, 200, _background->width(), _background->height()};
        copyPicture(*_target, 0, 200, *_background, &rows);
      } else {
        copyPicture(*_target, 0, 0, *_background);
      }
    }
    _firstDraw = false;
  }
  const int bx = barX(), by = barY();
  _work->fill(nullptr, 0);
  if (_background) {
    // The strip first takes its piece of the background, which wipes the bar and slider of the
    // previous draw.
    const kov::platform::Rect strip{bx, by, bx + _work->width(), by + _work->height()};
    copyPicture(*_work, 0, 0, *_background, &strip);
  }
  const int length = barLength(percent);
  if (_bar && length > 0) {
    const kov::platform::Rect part{0, 0, length, 15};
    copyPicture(*_work, 0, 0, *_bar, &part);
  }
  if (_slider) {
    // The slider picture holds its image in the upper half and the mask in the lower half: a
    // height of 30 gives image rows 0 to 14 and mask rows 15 to 29. The mask clears the shape with
    // And before the image is added with Or.
    const int half = _slider->height() / 2;
    const kov::platform::Rect mask{0, half, _slider->width(), 2 * half};
    const kov::platform::Rect image{0, 0, _slider->width(), half};
    copyPicture(*_work, length - 6, 0, *_slider, &mask, RasterOp::And);
    copyPicture(*_work, length - 6, 0, *_slider, &image, RasterOp::Or);
  }
  copyPicture(*_target, bx, by, *_work);
  if (_present) _present();
  return 1;
}

std::shared_ptr<kov::platform::Font> createFittedFont(int pixelHeight, int /*width*/, int /*escapement*/,
                                                      int /*orientation*/, int weight, bool italic, bool /*underline*/,
                                                      bool /*strikeOut*/, int /*charSet*/, int /*outPrecision*/,
                                                      int /*clipPrecision*/, int /*quality*/, int /*pitchAndFamily*/,
                                                      const std::string& face) {
  std::shared_ptr<kov::platform::Font> probe = kov::platform::Font::create(face, -100, weight, italic);
  if (!probe) return nullptr;
  // The alphabet's text height (the cell: ascent plus descent) at a character height of
  // 100 gives the scale.
  const int measured = std::max(1, probe->lineHeight());
  const int height = static_cast<int>(measured * 0.01 * pixelHeight + 0.5);
  return kov::platform::Font::create(face, -std::max(1, height), weight, italic);
}

std::shared_ptr<kov::platform::Font> createFittedFont(int pixelHeight, int weight, bool italic,
                                                      const std::string& face) {
  return createFittedFont(pixelHeight, 0, 0, 0, weight, italic, false, false, 1, 0, 0, 0, 0, face);
}

std::shared_ptr<KeyFont> installFont(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Files above 1048576 bytes are refused before they are read.
  if (ec || size > 1u << 20) return nullptr;
  const std::optional<std::vector<std::uint8_t>> bytes = kov::platform::readFileBytes(path);
  if (!bytes) return nullptr;
  std::optional<KeyFont> font = KeyFont::parse(bytes->data(), bytes->size());
  if (!font) return nullptr;
  // The registration is counted before the name is compared, so a font refused for its name still
  // reports as installed.
  ++fontRegistrations()[path];
  // The base name as the Windows path names it.
  std::string base = path;
  // Both separators are searched, so "a\b/key.fnt" gives "key". The comparison with the family
  // name is case-sensitive.
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  if (font->family() != base) return nullptr;
  return std::make_shared<KeyFont>(std::move(*font));
}

void removeFont(const std::string& path) { fontRegistrations().erase(path); }

bool isFontInstalled(const std::string& path) { return fontRegistrations().count(path) != 0; }

bool fileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Opening alone is not enough, since some systems let a directory be opened as a stream.
  return static_cast<bool>(in) && std::filesystem::is_regular_file(path);
}
