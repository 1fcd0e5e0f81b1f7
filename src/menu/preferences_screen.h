// States 3 and 33, the preferences: five pages (Sound, Graphics, Controls, Devices,
// Gameplay) over a copy of the player's settings. The copy goes into the game settings only
// when the player keeps the changes on leaving; the Sound page's volumes are heard at once
// and restored when he does not. prefs.dat is written whenever the screen closes.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "menu/game_settings.h"
#include "menu/key_assign_page.h"
#include "menu/menu_screen.h"
#include "menu/preference_layout.h"
#include "menu/skin_button.h"

class CPreferencesScreen;

// A page drawn from two pictures: "<base>_0.bmp" as drawn normally, "<base>_1.bmp" with
// every control lit; a set control shows its rectangle from the lit one.
class CPrefPage : public CBitmapPanel {
 public:
  CPrefPage(CPreferencesScreen* screen, const std::string& base);
  int create(kov::platform::Window* parent, int x, int y) override;
  int destroy() override;
  // Draws every control from the edited copy.
  virtual void render() = 0;
  virtual void onDefaults() {}

  // A slider's value from a page x: (x - 19) / 400 in 0..1.
  static float sliderValue(int x);
  // The score strip's frame for a factor.
  static int scoreFrame(float factor);

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 protected:
  virtual void onPress(int /*x*/, int /*y*/) {}
  virtual void onDrag(int /*x*/, int /*y*/) {}
  virtual void onRelease() {}
  void lit(const prefs_layout::Box& box, bool set);
  void drawSlider(const prefs_layout::Box& track, float value);
  // The slider whose widened rectangle holds (x, y), -1 for none.
  int sliderAt(const prefs_layout::Box* sliders, int count, int x, int y) const;
  void createDefaultsButton();

  CPreferencesScreen* _screen;
  Picture _lit, _knob;
  CSkinButton _defaults;
  bool _withDefaults = true;
};

class CSoundPage : public CPrefPage {
 public:
  explicit CSoundPage(CPreferencesScreen* screen);
  ~CSoundPage() override;
  int create(kov::platform::Window* parent, int x, int y) override;
  int destroy() override;
  void render() override;
  void onDefaults() override;
  // The mute key pressed while the page shows.
  void onMuteKey();
  int dragged() const { return _dragging; }
  std::uint32_t testSound() const { return _testPlay; }

 protected:
  void onPress(int x, int y) override;
  void onDrag(int x, int y) override;
  void onRelease() override;

 private:
  void setSlider(int index, float value);
  float sliderValueOf(int index) const;
  int _dragging = 5;
  std::array<std::uint32_t, 3> _samples{};
  std::uint32_t _testPlay = 0;
};

class CGraphicsPage : public CPrefPage {
 public:
  explicit CGraphicsPage(CPreferencesScreen* screen);
  void render() override;
  void onDefaults() override;
  // The snapped value of slider index for a page x.
  float snappedValue(int index, int x) const;

 protected:
  void onPress(int x, int y) override;
  void onDrag(int x, int y) override;
  void onRelease() override { _dragging = 3; }

 private:
  int _dragging = 3;
};

class CDevicesPage : public CPrefPage {
 public:
  explicit CDevicesPage(CPreferencesScreen* screen);
  void render() override;

 protected:
  void onPress(int x, int y) override;
};

class CGameplayPage : public CPrefPage {
 public:
  explicit CGameplayPage(CPreferencesScreen* screen);
  int create(kov::platform::Window* parent, int x, int y) override;
  void render() override;
  void onDefaults() override;
  int shownScoreFrame() const { return _scoreFrame; }

 protected:
  void onPress(int x, int y) override;

 private:
  Picture _score;
  int _scoreFrame = -1;
};

class CPreferencesScreen : public CMenuScreen {
 public:
  enum Page { kSound = 0, kGraphics = 1, kControls = 2, kDevices = 3, kGameplay = 4, kNoPage = 5 };

  CPreferencesScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName,
                     bool inFlight);
  ~CPreferencesScreen() override;

  int onPaletteButton(int palette, int index) override;
  int canGoBack() override { return confirmLeave(); }
  int canGoMain() override { return confirmLeave(); }
  int confirmLeave();
  bool hasChanges() const;
  void applyChanges();
  void showPage(int page);
  void leavePage();
  int shownPage() const { return _page; }

  // The edited copy of the preferences and the key table.
  CGameSettings& edit() { return _edit; }
  CSoundPage& soundPage() { return _sound; }
  CGraphicsPage& graphicsPage() { return _graphics; }
  CDevicesPage& devicesPage() { return _devices; }
  CGameplayPage& gameplayPage() { return _gameplay; }
  CKeyAssignPage& keyPage() { return _keys; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  CGameSettings _edit;
  CSoundPage _sound;
  CGraphicsPage _graphics;
  CDevicesPage _devices;
  CGameplayPage _gameplay;
  CKeyAssignPage _keys;
  int _page = kNoPage;
};

// The speakers' level: our mixer's master volume (0.5 when there is no mixer).
float getMixerVolume();
void setMixerVolume(float volume);
