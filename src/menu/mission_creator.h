// The mission creator (state 20): four flights with their size, aircraft and role, the
// airfield, time of day, altitude, target, air defences, weapons, victory condition and, in
// a session, the revival rules, all kept in the custom-mission record. "Random" fills it at
// random, "Save" and "Load" keep it in the MCR folder, "Fly" checks it and launches it. In
// a session the host's every change reaches the clients' creators, which only watch.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "menu/custom_mission.h"
#include "menu/menu_screen.h"
#include "menu/skin_combo_box.h"
#include "menu/skin_edit.h"

class CMissionCreatorScreen : public CMenuScreen {
 public:
  static constexpr unsigned kRemoteChangeMessage = 1362;
  static constexpr int kFirstCode = 101, kLastCode = 129;

  CMissionCreatorScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CMissionCreatorScreen() override;

  int onPaletteButton(int palette, int index) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // The choice box of a control code, null for a code without one.
  CSkinComboBox* comboOfCode(int code);
  CSkinEdit& nameEdit() { return _name; }
  CSkinEdit& descriptionEdit() { return _description; }

  // The buttons' work, also reached by the palette.
  void randomize();
  // 1 saved; 0 refused (boxes 49, 46) or not written.
  int saveMission();
  // Opens the chooser over the MCR folder; the chosen file is read when it is picked.
  void loadMission();
  // Reads a record file into the record and shows it; false when it did not open.
  bool loadMissionFile(const std::filesystem::path& file);
  // "Fly": 1 launched (or a client's press), 0 refused with its box.
  int fly();
  // The host's change of a field (code, value) as window message 1362 carries it.
  void onRemoteChange(int code, int value);
  void showRecord();

 private:
  void onShown();
  void fillLists();
  void storeTexts();
  void onChoice(int code, int value);
  bool networked() const;
  bool hosting() const;
  int showBox(int box, int type) const;
  bool hasEnoughAircraft() const;

  std::shared_ptr<kov::platform::Font> _font;
  CSkinEdit _name, _description;
  std::array<std::vector<std::string>, kLastCode - kFirstCode + 1> _choiceTexts{};
  std::array<std::unique_ptr<CSkinComboBox>, kLastCode - kFirstCode + 1> _combos{};
  bool _shown = false;
  bool _showing = false;  // showRecord's own selections are no player's changes
};
