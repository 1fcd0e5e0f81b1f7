/*
 * Builds the button palettes and the basic screens of the front end. A palette loads four full
 * pictures and keeps a working surface; a button is redrawn by copying its own rectangle from one
 * of the four into that surface. A screen holds its background and asks the menu for a repaint,
 * and the menu paints it later. The jump screen starts in two steps: the entered message sets a
 * flag, and the next idle call launches the mission.
 */
#include "menu/menu_screen.h"

#include <algorithm>
#include <cctype>

#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "platform/trace.h"

namespace {

// The sizes are compared first because std::equal walks b for as long as a lasts and would read
// past a shorter b.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int buttonType(MenuButtonType type) {
  switch (type) {
    case MenuButtonType::Push: return MenuButton::kPush;
    case MenuButtonType::Check: return MenuButton::kCheck;
    case MenuButtonType::CheckGroup: return MenuButton::kCheckGroup;
    case MenuButtonType::Radio: return MenuButton::kRadio;
  }
  return MenuButton::kPush;
}

}  // namespace

CMenuPalette CMenuPalette::fromRecord(const MenuPaletteRecord& record) {
  CMenuPalette p;
  p.x = record.x;
  p.y = record.y;
  for (int k = 0; k < 4; ++k)
    p.images[static_cast<std::size_t>(k)] =
        loadMenuPicture("Bmp\\Palettes\\" + record.image + "_" + std::to_string(k) + ".bmp");
  // The working surface starts as the resting picture. Were it the same surface as images[0],
  // drawing a pressed button would spoil the source that a resting button is copied from.
  p.surface = p.images[0] ? copyPicture(p.images[0]) : nullptr;
  for (const MenuButtonRecord& r : record.buttons) {
    MenuButton b;
    b.type = buttonType(r.type);
    b.name = r.name.substr(0, 31);
    b.left = r.x;
    b.top = r.y;
    // The far edge is x plus width, and contains() counts both edges: x 10 and width 20 accept the
    // columns 10 to 30.
    b.right = r.x + r.width;
    b.bottom = r.y + r.height;
    b.group = r.group;
    p.buttons.push_back(std::move(b));
  }
  return p;
}

bool CMenuPalette::updateButtonSurface(int index, int phase) {
  if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) {
    kov::platform::traceFormat("CMenuPalette::updateButtonSurface(%d) -- invalid button number passed..", index);
    return false;
  }
  if (phase >= 3 || phase < -1) {
    kov::platform::traceFormat("CMenuPalette::updateButtonSurface(%d) -- invalid phase = %d passed..", index, phase);
    return false;
  }
  const MenuButton& b = buttons[static_cast<std::size_t>(index)];
  Picture source;
  // A disabled button shows picture 3 whatever the phase. Otherwise a phase of 0 to 2 picks its
  // own picture, and phase -1 or a missing picture falls back to the state: pressed 2, resting 0.
  if (b.disabled) {
    source = images[3];
  } else if (phase >= 0) {
    source = images[static_cast<std::size_t>(phase)];
    if (!source) source = b.state ? images[2] : images[0];
  } else {
    source = b.state ? images[2] : images[0];
  }
  if (!source || !surface) return true;
  // Buttons lie in menu-window coordinates and the pictures start at the palette's corner, so the
  // corner is subtracted: a button from 10 to 30 in a palette at x 5 is copied from 5 to 25.
  const kov::platform::Rect r{b.left - x, b.top - y, b.right - x, b.bottom - y};
  copyPicture(*surface, r.left, r.top, *source, &r);
  return true;
}

void CMenuPalette::updateAllButtons() {
  for (std::size_t i = 0; i < buttons.size(); ++i) updateButtonSurface(static_cast<int>(i), -1);
}

CMenuScreen::CMenuScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName)
    : _menu(menu), _left(left), _top(top), _width(std::max(0, right - left)), _height(std::max(0, bottom - top)) {
  _background = loadMenuPicture("Bmp\\Screens\\" + screenName + ".bmp");
  if (!_background) {
    _background = makePicture(std::max(1, _width), std::max(1, _height));
    if (_background) _background->fill(nullptr, 0);
  }
  kov::platform::Window* parent = menu ? menu->workArea() : nullptr;
  // Without a live work area the screen has a picture but no window, which is why the menu tests
  // exists() before it sends the screen a message.
  if (parent && parent->exists()) {
    createChild(parent, {0, 0, _width, _height}, 0, "KovMenuScreen");
    setWantsDoubleClicks(true);
    setFocus();
  }
}

CMenuScreen::~CMenuScreen() { destroy(); }

void CMenuScreen::setBackground(const std::string& path) {
  if (!_background || !fileExists(path)) return;
  // A file that cannot be decoded leaves the present background in place.
  if (Picture p = loadPictureFile(path)) _background = std::move(p);
  redraw();
}

void CMenuScreen::draw(kov::platform::Surface& target, int x, int y) {
  if (_background) {
    const kov::platform::Rect r{0, 0, _width, _height};
    copyPicture(target, x, y, *_background, &r);
  }
}

void CMenuScreen::redraw() {
  if (_menu) _menu->invalidate();
}

kov::platform::LRESULT CMenuScreen::windowProc(unsigned message, kov::platform::WPARAM wParam,
                                               kov::platform::LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_ERASEBKGND: return 0;
    case kov::platform::WM_PAINT: redraw(); return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

CMainMenuScreen::CMainMenuScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                 const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  for (int k = 1; k <= 8; ++k)
    _pictures[static_cast<std::size_t>(k)] = loadMenuPicture("Bmp\\Main\\Main_" + std::to_string(k) + ".bmp");
  // The state's own background is kept here, because hovering overwrites _background and leaving a
  // button has to bring it back.
  _own = _background;
}

int CMainMenuScreen::pictureOfButton(const std::string& name) {
  static const char* const kNames[8] = {"Training",       "Campaigns", "Jump_In",      "MultiPlayer",
                                        "MissionCreator", "Reference", "PilotRecords", "Preferences"};
  for (int k = 0; k < 8; ++k)
    if (sameName(name, kNames[k])) return k + 1;
  return 0;
}

int CMainMenuScreen::onPaletteHover(int palette, int index, int entered) {
  if (!entered) {
    _background = _own;
  } else if (palette == CMenuWnd::kLeft && _menu) {
    const CMenuPalette* left = _menu->palette(CMenuWnd::kLeft);
    if (left && index >= 0 && static_cast<std::size_t>(index) < left->buttons.size()) {
      const int k = pictureOfButton(left->buttons[static_cast<std::size_t>(index)].name);
      // A missing picture keeps what is shown.
      if (k > 0 && _pictures[static_cast<std::size_t>(k)]) _background = _pictures[static_cast<std::size_t>(k)];
    }
  }
  redraw();
  return 1;
}

kov::platform::LRESULT CJumpScreen::windowProc(unsigned message, kov::platform::WPARAM wParam,
                                               kov::platform::LPARAM lParam) {
  if (message == CMenuWnd::kStateEnteredMessage) {
    // The launch waits for the next idle pass, after the screen has been presented.
    _shown = true;
    return 0;
  }
  return CMenuScreen::windowProc(message, wParam, lParam);
}

void CJumpScreen::onIdle() {
  if (!_shown) return;
  // The flag is cleared before the launch: a successful launch closes the menu, which deletes this
  // screen, so no member may be touched afterwards.
  _shown = false;
  onShown();
}

void CJumpScreen::onShown() {
  CMenuWnd* menu = _menu;
  if (!menu) return;
  if (!menu->launchMission()) {
    // Nothing to fly: the player chooses from the menus instead.
    menu->pendingState = 0;
    return;
  }
  // The briefing map comes with a later screen: every jump flies at once, warmed up.
  if (MenuShell* shell = UpLink<MenuShell>::get()) shell->startFlight();
  // The exit code is set before close(), because the menu posts it to the main window while it is
  // being destroyed.
  menu->exitCode = 1;
  menu->close();
}
