// The arming screen's rules: the hard-point layout file of an aircraft type (its weights and
// where its stations lie on the plan view), the aircraft types that can be armed, and the
// weight and balance check made before the screen is left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/mission_weapons.h"

// "Bmp\Arm\Jets\<type>.trx": base weight, weight limit (pounds), the number of stations,
// then per station its number 1 to 9 and its x, y on the picture.
struct HardPointLayout {
  struct Station {
    bool present = false;
    int x = 0, y = 0;
  };
  float baseWeight = 0.0f;
  float weightLimit = 0.0f;
  std::array<Station, CMissionWeapons::kStations> stations{};

  // Reads the text; a station number outside 1 to 9, or a line cut short, places nothing.
  // Weights that are not finite or negative read as 0.
  static HardPointLayout parse(std::string_view text);
  static HardPointLayout readFile(const std::string& path);
};

// The file name of an armable aircraft model (100 "F-16" ... 200 "Phantom"); empty for a
// model that cannot be armed.
std::string armingFileOfModel(int model);

// The weight and balance of one flight's stations: 0 passes, else the message box (50 too
// heavy, 51 right side heavier, 52 left side heavier).
struct LoadoutWeights {
  float total = 0.0f, left = 0.0f, right = 0.0f;
};
LoadoutWeights loadoutWeights(const CMissionWeapons& weapons, int flight, float baseWeight);
int weightAndBalanceBox(const LoadoutWeights& w, float weightLimit);

#include "menu/arm_weapons_frame.h"
#include "menu/menu_screen.h"
#include "menu/skin_button.h"

// The arming screen (state 31): the selected flight's aircraft with its stations, the
// weapons that fit it in three lists ("AA", "AG", "Misc") and the weight against the
// limit. Weapons are dragged from the list onto stations and between stations and taken off
// one unit a right click; leaving checks weight and balance and asks whether to keep a
// changed loadout.
class CArmingScreen : public CMenuScreen {
 public:
  static constexpr unsigned kKeepAnswerMessage = 1373;
  static constexpr int kCellWidth = 51, kCellHeight = 32;
  enum Destination { kToMap = 1, kToFlight = 2, kBack = 3 };

  CArmingScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CArmingScreen() override;

  void draw(kov::platform::Surface& target, int x, int y) override;
  int onPaletteButton(int palette, int index) override;
  int canGoBack() override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // Shows flight (1 to 6): its limits, the list, its picture and stations.
  void showFlight(int flight);
  // The list shows the category's weapons with its first row selected.
  void setCategory(int category);
  int flight() const { return _flight; }
  int category() const { return _category; }
  const HardPointLayout& layout() const { return _layout; }
  void setLayout(const HardPointLayout& layout) { _layout = layout; }
  CArmWeaponsFrame& weaponsFrame() { return _weaponsFrame; }
  // The record selected in the list: the stations it fits are framed.
  const MissionWeaponRecord* hoverRecord() const { return _hover; }
  void setHoverRecord(const MissionWeaponRecord* record);
  // A present station that the hover record fits: drawn framed.
  bool stationFramed(int station) const;
  bool dragging() const { return _dragRecord != nullptr; }
  bool locked() const { return _locked; }
  // The stations of a point (screen coordinates), first present first; -1: none.
  int stationAt(int x, int y, bool loadedOnly) const;
  // The mouse over the screen itself, in its coordinates: a loaded station is dragged.
  void mouseDown(int x, int y);
  void mouseMove(int x, int y);
  void mouseUp(int x, int y);
  void rightClick(int x, int y);
  // A weapon (count units, 0 from the list) follows the pointer, held grabX, grabY from its
  // picture's corner, until endDrag drops it at a point; false while the screen is locked.
  bool beginDrag(const MissionWeaponRecord* record, int count, int grabX, int grabY, int x, int y);
  void dragTo(int x, int y);
  void endDrag(int x, int y);
  // Puts the record (null: none, emptying) on the first fitting station under the point.
  void drop(const MissionWeaponRecord* record, int x, int y);
  // 0 when the loadout may leave, else the box shown.
  int checkWeightAndBalance();
  // Leaving by TacticalDisplay, Fly or Back.
  void leave(Destination destination);
  void finishLeaving(Destination destination, int answer);
  // The flight buttons: enabled and pressed as the flights allow.
  void refreshFlightButtons();
  void defaultLoadout();
  CSkinButton& defaultButton() { return _defaultButton; }

 private:
  // Painted over the screen's other windows, so that a dragged weapon shows above the list.
  // It takes no input (disabled): the pointer passes through to the windows below.
  class DragLayer final : public SkinWnd {
   public:
    explicit DragLayer(CArmingScreen& screen) : _screen(screen) {}
    void paint(kov::platform::Surface& target, int x, int y) override { _screen.drawDrag(target, x, y); }

   private:
    CArmingScreen& _screen;
  };

  bool networked() const;
  int modelOfFlight(int flight) const;
  bool flightArmable(int flight) const;
  void drawDrag(kov::platform::Surface& target, int x, int y);

  int _flight = 1;
  int _category = 0;
  HardPointLayout _layout;
  Picture _jet, _hiBox, _item, _hiItem;
  std::shared_ptr<kov::platform::Font> _font, _nameFont;
  const MissionWeaponRecord* _hover = nullptr;
  // The dragged weapon: its record, units (0 from the list), grab offset and the pointer.
  const MissionWeaponRecord* _dragRecord = nullptr;
  int _dragCount = 0, _dragX = 0, _dragY = 0, _mouseX = 0, _mouseY = 0;
  CArmWeaponsFrame _weaponsFrame{*this};
  CSkinButton _defaultButton;
  DragLayer _dragLayer{*this};
  bool _locked = false, _shown = false;
};
