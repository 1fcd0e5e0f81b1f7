// The menu's screens and palettes: CMenuPalette and MenuButton (one button palette of a
// state file and its pictures), CMenuScreen (the base every screen of the front end derives
// from, a child of the menu's work area), the main menu and the jump screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/menu_state_format.h"
#include "menu/skin_wnd.h"

class CMenuWnd;

struct MenuButton {
  static constexpr int kPush = 1;
  static constexpr int kCheck = 2;
  static constexpr int kCheckGroup = 3;
  static constexpr int kRadio = 4;

  int type = kPush;
  std::string name;  // at most 31 characters
  int left = 0, top = 0, right = 0, bottom = 0;  // menu-window coordinates, edges included
  int group = 0;
  int state = 0;
  int disabled = 0;
  int enabled = 1;

  bool contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
  bool takesInput() const { return !disabled && enabled; }
};

class CMenuPalette {
 public:
  static constexpr int kNoButton = 20;

  // The palette of a state-file record; its pictures "Bmp\Palettes\<image>_<0..3>.bmp".
  static CMenuPalette fromRecord(const MenuPaletteRecord& record);

  // Copies the button's picture for phase -1 (resting) or 0..2 into the working surface;
  // false for an index beyond the buttons or a phase of 3 or more.
  bool updateButtonSurface(int index, int phase);
  void updateAllButtons();

  Picture surface;                  // what the menu draws
  std::array<Picture, 4> images{};  // 0 normal, 1 half-pressed, 2 pressed, 3 disabled
  int x = 0, y = 0;
  std::vector<MenuButton> buttons;
};

class CMenuScreen : public SkinWnd {
 public:
  // A child of the menu's work area at (0, 0), right - left by bottom - top, whose
  // background is "Bmp\Screens\<screen>.bmp" (black when it is missing).
  CMenuScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CMenuScreen() override;

  // Replaces the background with the picture of a file path when the file exists.
  virtual void setBackground(const std::string& path);
  virtual void onIdle() {}
  virtual void draw(kov::platform::Surface& target, int x, int y);
  // 0 stops the menu's own dispatch of the press.
  virtual int onPaletteButton(int /*palette*/, int /*index*/) { return 1; }
  virtual int onPaletteHover(int /*palette*/, int /*index*/, int /*entered*/) { return 1; }
  virtual int canGoBack() { return 1; }
  virtual int canGoMain() { return 1; }

  void paint(kov::platform::Surface& target, int x, int y) override { draw(target, x, y); }
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  const Picture& background() const { return _background; }
  const std::string& titleText() const { return _title; }
  void setTitleText(std::string title) { _title = std::move(title); }
  // Redraws the screen into the menu's frame at the next pass.
  void redraw();

 protected:
  CMenuWnd* _menu;
  int _left, _top, _width, _height;
  Picture _background;

 private:
  std::string _title;
};

// State 1: the left palette's buttons show their own picture while hovered.
class CMainMenuScreen : public CMenuScreen {
 public:
  CMainMenuScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  int onPaletteHover(int palette, int index, int entered) override;
  // The picture number 1..8 of a left-palette button name, 0 for another name.
  static int pictureOfButton(const std::string& name);

 private:
  std::array<Picture, 9> _pictures{};
  Picture _own;
};

// State 39: launches the mission of the game settings once the state has been entered
// and its picture shown once.
class CJumpScreen : public CMenuScreen {
 public:
  using CMenuScreen::CMenuScreen;
  void onIdle() override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void onShown();
  bool _shown = false;
};
