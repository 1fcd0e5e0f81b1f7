// State 0, the pilot log: the roster at the left and four pages chosen by tabs (the
// dossier with name, callsign, photo, rank and points; the missions passed and failed; the
// kills and the losses by category). "Login", "New_Pilot" and "Remove_Pilot" work on the
// roster.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "menu/key_font.h"
#include "menu/menu_screen.h"
#include "menu/pilot_roster.h"
#include "menu/skin_button.h"
#include "menu/skin_edit.h"

class CPilotLogScreen;

class CDossierPage : public CBitmapPanel {
 public:
  static constexpr int kPhotoX = 288, kPhotoY = 32, kPhotoWidth = 69, kPhotoHeight = 93;

  explicit CDossierPage(CPilotLogScreen* screen);
  int create(kov::platform::Window* parent, int x, int y) override;
  bool validate();
  bool validateName();
  bool validateCallsign();
  // Shows photo n (stock below 14, else the pilot's own); false when it does not load.
  bool showPhoto(std::uint32_t number, bool redraw);
  // The own photo chosen from a file: copied to Pilots\<id>.bmp and shown.
  bool takeOwnPhoto(const std::string& file);
  std::uint32_t photoNumber() const { return _photo; }
  CSkinEdit& nameEdit() { return _nameEdit; }
  CSkinEdit& callsignEdit() { return _callsignEdit; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void openPhotoChooser();
  CPilotLogScreen* _screen;
  CSkinEdit _nameEdit, _callsignEdit;
  std::uint32_t _photo = 0;
  CSkinEdit* _lastFocus = nullptr;
  bool _validating = false;
};

class CRecordsPage : public CBitmapPanel {
 public:
  CRecordsPage();
  int create(kov::platform::Window* parent, int x, int y) override;
  // Where a mission's stamp goes; false for a mission the page does not show.
  static bool stampPosition(int missionId, int* x, int* y);

 private:
  Picture _failed, _passed;
};

class CTallyPage : public CBitmapPanel {
 public:
  explicit CTallyPage(bool kills);
  int create(kov::platform::Window* parent, int x, int y) override;
  // The label under a category's icon.
  static std::string label(int category, std::int64_t count);
  int iconsDrawn() const { return _iconsDrawn; }

 private:
  void render();
  bool _kills;
  Picture _icons;
  std::shared_ptr<KeyFont> _nameFont, _sumFont;
  int _iconsDrawn = 0;
};

class CPilotLogScreen : public CMenuScreen {
 public:
  enum Page { kDossier = 0, kRecords = 1, kKills = 2, kLosses = 3, kNone = 4 };

  CPilotLogScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CPilotLogScreen() override;

  void draw(kov::platform::Surface& target, int x, int y) override;
  int onPaletteButton(int palette, int index) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  bool leavePage(bool validate);
  void showPage(int page);
  int shownPage() const { return _page; }
  // A press on the tabs at (x, y) of the screen.
  void onTab(int x, int y);
  // A box of the message table (notices and questions).
  static int ask(int boxId, int type);

  CPilotRoster& roster() { return *_roster; }
  CDossierPage& dossier() { return _dossier; }
  CRecordsPage& records() { return _records; }
  CTallyPage& kills() { return _kills; }
  CTallyPage& losses() { return _losses; }
  const std::shared_ptr<kov::platform::Font>& font() const { return _font; }

 private:
  void onShown();
  CBitmapPanel* pageWindow(int page);

  int _page = kNone;
  std::array<Picture, 4> _tabs{};
  std::shared_ptr<kov::platform::Font> _font;
  std::unique_ptr<CPilotRoster> _roster;
  CDossierPage _dossier;
  CRecordsPage _records;
  CTallyPage _kills, _losses;
};
