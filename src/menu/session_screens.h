// The screens that set a network game up: the transport choice (state 21), the session
// screen of a transport (22 TCP/IP, 23 IPX) with its list of announced sessions, the side
// choice (29) and All Out War (27), where every player only picks an aircraft. The
// players, sides and seats are the multiplayer session's; these screens call it through
// the LanTransport and react to its events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/lan_transport.h"
#include "menu/mission_list.h"
#include "menu/skin_list_box.h"
#include "menu/skin_scroll_bar.h"
#include "mission/scenario_document.h"

// Asks the player for a text of at most maxLength characters; nullopt when cancelled.
using SessionPrompt =
    std::function<std::optional<std::string>(const char* prompt, int maxLength, const std::string& initial)>;
// Replaces the skinned prompt over the menu (an empty function puts it back).
void setSessionPrompt(SessionPrompt prompt);

// The window messages the menu sends for the session events 34, 35 and 28.
struct SessionScreenMessage {
  static constexpr unsigned kNetworkEvent = 1226;
  static constexpr unsigned kPlayerAircraft = 1358;
  static constexpr unsigned kStartAllOutWar = 1359;
  static constexpr unsigned kFly = 1360;
};

// The message boxes of the screens (the message table's lines).
struct SessionBox {
  static constexpr int kNoTransport = 15;
  static constexpr int kJoinFailed = 32;
  static constexpr int kHostFailed = 33;
  static constexpr int kCannotJoin = 34;
  static constexpr int kEmptyCallsign = 55;
};

// The part of the custom-mission record an All Out War game fills: one entry for each
// player 1 to 8 and the game's conditions.
struct AllOutWarRecord {
  struct Entry {
    int count = 0;
    int role = 0;
    int aircraftType = 0;
    int airfield = 0;  // 0 Alder, 1 Birch
  };
  static constexpr int kPlayers = 8;
  static constexpr int kDogfightRole = 4;
  static constexpr int kMissionId = 541;

  std::string name;
  std::array<Entry, kPlayers> entries{};
  int timeOfDay = 0, startAltitude = 0, target = 0, samLevel = 0, aaaLevel = 0, weapons = 0, victory = 0;

  // Cleared and set to the All Out War conditions.
  void prepare();
  // Player p's entry (1 to 8).
  const Entry& entry(int p) const { return entries[static_cast<std::size_t>(p - 1)]; }
  // Session event 34's argument (the player in the low 16 bits, the aircraft type in the
  // high 16 bits): the player's entry becomes one aircraft of that type. A player outside
  // 1 to 8 changes nothing and gives false.
  bool applyPlayerAircraft(std::uint32_t argument);
  // The free-for-all's start settings: player p's entry fills slot p - 1.
  GameSettingsBlock gameSettingsBlock(bool networked) const;
};
AllOutWarRecord& allOutWarRecord();

// The name of a palette button of the menu, empty when there is none.
std::string paletteButtonName(const CMenuWnd* menu, int palette, int index);

// State 21.
class CConnectionTypeScreen : public CMissionListScreen {
 public:
  CConnectionTypeScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  int onPaletteButton(int palette, int index) override;
};

class CSessionListFrame;

// The session list's rows: each item is the row's index into the frame's records.
class CSessionItemList : public CSkinListBox {
 public:
  explicit CSessionItemList(CSessionListFrame& frame) : _frame(frame) {}
  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;
  void onLButtonDown(int x, int y);
  // The colours the last row and the last selected row were drawn in.
  kov::platform::Rgb lastColour() const { return _lastColour; }
  kov::platform::Rgb selectedColour() const { return _selectedColour; }

 private:
  CSessionListFrame& _frame;
  kov::platform::Rgb _lastColour{}, _selectedColour{};
};

class CSessionListFrame : public SkinWnd {
 public:
  static constexpr int kVisibleRows = 5;
  CSessionListFrame();
  ~CSessionListFrame() override;
  bool create(kov::platform::Window* parent, int x, int y);
  // Refills the list from the rows, keeping the selection and the top row.
  void setRows(std::vector<LanTransport::SessionRow> rows);
  const std::vector<LanTransport::SessionRow>& rows() const { return _rows; }
  CSessionItemList& list() { return _list; }
  CSkinScrollBar& scrollBar() { return _scroll; }
  const std::shared_ptr<kov::platform::Font>& font() const { return _font; }
  void onVScroll(int code, int position);

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  std::shared_ptr<kov::platform::Font> _font;
  Picture _frame, _item, _hiItem, _slider, _listArea, _scrollArea;
  std::vector<LanTransport::SessionRow> _rows;
  CSessionItemList _list{*this};
  CSkinScrollBar _scroll;
};

// States 22 and 23.
class CSessionScreen : public CMenuScreen {
 public:
  static constexpr std::uint32_t kIdleGateMs = 101;
  static constexpr std::uint32_t kNotFoundShownMs = 5000;
  enum Lookup { kNoLookup = 0, kLooking = 1, kNotFound = 2 };
  enum Line { kNoLine = 0, kHostLine = 1, kJoinLine = 2 };

  CSessionScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CSessionScreen() override;
  void onIdle() override;
  int onPaletteButton(int palette, int index) override;
  int canGoBack() override;
  void drawInfo();

  CSessionListFrame& sessionList() { return *_list; }
  int lookupState() const { return _lookup; }
  const std::string& typedAddress() const { return _typedAddress; }
  int lineDrawn() const { return _lineDrawn; }
  // The information lines as last drawn, top to bottom.
  const std::vector<std::string>& infoLines() const { return _infoLines; }

 private:
  bool tcp() const;
  void joined();
  int onHost();
  int onJoin();

  std::unique_ptr<CSessionListFrame> _list;
  std::shared_ptr<kov::platform::Font> _font;
  Picture _clean;
  std::string _typedAddress;
  int _lookup = kNoLookup;
  std::uint32_t _lookupStart = 0, _missingSince = 0;
  int _lineWanted = kNoLine, _lineDrawn = kNoLine;
  std::uint32_t _lastIdle = 0;
  bool _idled = false;
  std::vector<std::string> _infoLines;
};

// State 29.
class CSideScreen : public CMenuScreen {
 public:
  static constexpr int kBlueX = 64, kRedX = 290, kFirstRowY = 105, kRowStep = 15;
  CSideScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  void onIdle() override;
  int onPaletteButton(int palette, int index) override;
  int canGoBack() override;
  void setBackground(const std::string& path) override;
  void onNetworkEvent(int code, std::uint32_t argument);
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // The names as last listed in the blue and red columns.
  const std::vector<std::string>& blueNames() const { return _blue; }
  const std::vector<std::string>& redNames() const { return _red; }
  bool waiting() const { return _waiting; }

 private:
  void endWait();
  std::shared_ptr<kov::platform::Font> _font;
  Picture _clean;
  bool _names = true;
  bool _waiting = false;
  bool _drawnOnce = false;
  std::vector<std::string> _blue, _red;
};

// State 27.
class CAllOutWarScreen : public CMissionListScreen {
 public:
  CAllOutWarScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  int onPaletteButton(int palette, int index) override;
  int canGoBack() override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;
  // The aircraft type of a button's name (case ignored), -1 for another name.
  static int aircraftOfButton(const std::string& name);
  static const std::array<const char*, 8>& aircraftButtons();

 private:
  void onPlayerAircraft(std::uint32_t argument);
  void onStartAllOutWar();
  void onFly();
};
