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
  // The weapon list in screen coordinates: six rows of 42 pixels.
  static constexpr int kListX = 47, kListY = 172, kListWidth = 72, kRowHeight = 42, kVisibleRows = 6;
  enum Destination { kToMap = 1, kToFlight = 2, kBack = 3 };

  CArmingScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);

  void draw(kov::platform::Surface& target, int x, int y) override;
  int onPaletteButton(int palette, int index) override;
  int canGoBack() override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // Shows flight (1 to 6): its limits, the list, its picture and stations.
  void showFlight(int flight);
  void setCategory(int category);
  int flight() const { return _flight; }
  int category() const { return _category; }
  const HardPointLayout& layout() const { return _layout; }
  void setLayout(const HardPointLayout& layout) { _layout = layout; }
  // The record indices of the list's rows, in order.
  const std::vector<int>& rows() const { return _rows; }
  int selectedRow() const { return _selectedRow; }
  void selectRow(int row);
  bool dragging() const { return _dragRecord >= 0; }
  bool locked() const { return _locked; }
  // The stations of a point (screen coordinates), first present first; -1: none.
  int stationAt(int x, int y, bool loadedOnly) const;
  // The mouse in screen coordinates.
  void mouseDown(int x, int y);
  void mouseMove(int x, int y);
  void mouseUp(int x, int y);
  void rightClick(int x, int y);
  // Puts the record (index, -1 none) on the first fitting station under the point.
  void drop(int record, int x, int y);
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
  bool networked() const;
  int modelOfFlight(int flight) const;
  bool flightArmable(int flight) const;

  int _flight = 1;
  int _category = 0;
  HardPointLayout _layout;
  Picture _jet, _hiBox, _item, _hiItem;
  std::shared_ptr<kov::platform::Font> _font, _nameFont;
  std::vector<int> _rows;
  int _firstRow = 0, _selectedRow = -1;
  int _dragRecord = -1, _dragX = 0, _dragY = 0, _mouseX = 0, _mouseY = 0;
  CSkinButton _defaultButton;
  bool _locked = false, _shown = false;
};
