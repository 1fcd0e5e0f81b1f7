/*
 * Runs the menu screens where players pick a transport, find or host a session, choose a side and
 * set up a free-for-all. Handlers fetch lanTransport() and its session() afresh when they need
 * them, and the session may be null. Palette clicks arrive as a palette and an index, become a
 * button name through paletteButtonName, and are matched on that name without regard to case. Slow
 * network results are not waited for: onIdle polls for them, or they come back as window messages.
 * What a launch needs is left in gameSettings() or in the shared AllOutWarRecord.
 */
#include "menu/session_screens.h"

#include <algorithm>
#include <cstring>

#include "kernel/uplink.h"
#include "menu/chat_line.h"
#include "menu/custom_mission.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/skin_frame_wnd.h"
#include "net/multiplayer_session.h"
#include "platform/text.h"
#include "platform/time.h"

namespace pf = kov::platform;

namespace {

// One prompt for the whole program, shared by setSessionPrompt and askText; while it tests false,
// askText opens the real dialog.
SessionPrompt& promptOverride() {
  static SessionPrompt prompt;
  return prompt;
}

// Nothing means the player did not confirm, while an empty string is a confirmed empty entry; the
// callsign loop depends on that difference. The dialog is given maxLength + 1, so 14 for a
// callsign of 13, but an override gets 13 itself.
std::optional<std::string> askText(CMenuWnd* menu, const char* prompt, int maxLength, const std::string& initial) {
  if (promptOverride()) return promptOverride()(prompt, maxLength, initial);
  CSkinInputDlg dialog(menu, maxLength + 1, prompt, initial.c_str());
  if (dialog.runModal() != CSkinInputDlg::kConfirmed) return std::nullopt;
  return dialog.text();
}

// Without a linked MenuShell no box appears, so callers must still return their own failure
// result.
void showBox(int box) {
  if (MenuShell* s = UpLink<MenuShell>::get()) s->askBox(box, MenuShell::kOkBox);
}

// The settings field has a fixed size and may be full with no terminator, so the length is bounded
// by the field.
std::string callsign() {
  const auto& field = gameSettings().callsign;
  return std::string(field.data(), strnlen(field.data(), field.size()));
}

// _lookupStart uses 0 for "clock not running", so a time stamp of exactly 0 is moved to 1.
std::uint32_t nonZero(std::uint32_t ms) { return ms == 0 ? 1 : ms; }

void drawTextLine(pf::Surface& target, const std::shared_ptr<pf::Font>& font, const std::string& text, pf::Rect box,
                  unsigned format) {
  if (!font) return;
  pf::DeviceContext dc(target);
  dc.selectFont(font);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor(kMenuGreen);
  dc.drawText(text, &box, format);
}

}  // namespace

void setSessionPrompt(SessionPrompt prompt) { promptOverride() = std::move(prompt); }

// Gives an empty name for a null menu, a palette outside 0..2 or an index past the buttons. An
// empty name equals none of the button names compared here, so callers fall through to their
// default branch.
std::string paletteButtonName(const CMenuWnd* menu, int palette, int index) {
  const CMenuPalette* p = menu && palette >= 0 && palette < 3 ? menu->palette(palette) : nullptr;
  if (!p || index < 0 || static_cast<std::size_t>(index) >= p->buttons.size()) return {};
  return p->buttons[static_cast<std::size_t>(index)].name;
}

// ---- the All Out War record ----

void AllOutWarRecord::prepare() {
  *this = AllOutWarRecord{};
  // The assignment above puts every field back to its default first, so no player's entry survives
  // from an earlier mission.
  name = "All Out War";
  startAltitude = 1;  // 5000 ft
  target = 5;
  weapons = 2;  // air to air
}

// The argument packs the player, counted from 1, in the low 16 bits and the aircraft type in the
// high 16. For example 0x00050002 is player 2 with type 5: entries[1] gets that type and airfield
// 1. A refused player number leaves the record unchanged.
bool AllOutWarRecord::applyPlayerAircraft(std::uint32_t argument) {
  const int player = static_cast<int>(argument & 0xFFFFu);
  const int type = static_cast<int>(argument >> 16);
  // The player indexes the entries: anything outside them is a broken message.
  if (player < 1 || player > kPlayers) return false;
  Entry& e = entries[static_cast<std::size_t>(player - 1)];
  e.count = 1;
  e.role = kDogfightRole;
  e.aircraftType = type;
  // The western types start at Birch, the others at Alder; an unknown type keeps its field.
  if (type <= 8) e.airfield = type == 1 || type == 2 || type == 5 || type == 8 ? 1 : 0;
  return true;
}

GameSettingsBlock AllOutWarRecord::gameSettingsBlock(bool networked) const {
  // The record is the part of the custom-mission record the game fills: the mission
  // loader reads it as that record's settings, for a free-for-all.
  static_assert(kPlayers == CCustomMission::kEntries);
  CCustomMission record;
  record.setName(name);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // The values are matched by position (count, type, role, airfield), so a change of order in
    // CCustomMission::Entry must be followed here. The assertion above lets one index serve both
    // arrays.
    record.entries[i] = CCustomMission::Entry{e.count, e.aircraftType, e.role, e.airfield};
  }
  record.timeOfDay = timeOfDay;
  record.startAltitude = startAltitude;
  record.target = target;
  record.samLevel = samLevel;
  record.aaaLevel = aaaLevel;
  record.weapons = weapons;
  record.victory = victory;
  GameSettingsBlock block = record.gameSettingsBlock(networked);
  // These two must follow the conversion, which fills the whole block and would overwrite them.
  block.teamGame = false;
  block.freeForAll = true;
  return block;
}

// The record outlives the screen that fills it: building a CAllOutWarScreen resets it, and closing
// that screen leaves its values in place.
AllOutWarRecord& allOutWarRecord() {
  static AllOutWarRecord record;
  return record;
}

// ---- state 21 ----

CConnectionTypeScreen::CConnectionTypeScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                             const std::string& screenName)
    : CMissionListScreen(menu, left, top, right, bottom, screenName) {
  LanTransport& net = lanTransport();
  if (!_menu) return;
  // Availability is only asked while the screen is built. Opening can still fail later, which
  // onPaletteButton handles with a box.
  if (!net.isTransportAvailable(LanTransport::kIpx)) _menu->setButtonDisabled("IPX", 1);
  if (!net.isTransportAvailable(LanTransport::kTcp)) _menu->setButtonDisabled("TCP", 1);
}

// Here 0 stands for "not a transport button", so kIpx and kTcp must both differ from 0. Other
// buttons go to the base class.
int CConnectionTypeScreen::onPaletteButton(int palette, int index) {
  const std::string name = paletteButtonName(_menu, palette, index);
  const int kind = pf::equalsNoCase(name, "IPX") ? LanTransport::kIpx
                   : pf::equalsNoCase(name, "TCP") ? LanTransport::kTcp
                                                   : 0;
  if (kind == 0) return CMissionListScreen::onPaletteButton(palette, index);
  if (!lanTransport().openTransport(kind)) {
    showBox(SessionBox::kNoTransport);
    return 0;
  }
  return 1;
}

// ---- the session list ----

void CSessionItemList::drawItem(Item item, pf::Surface& target, const pf::Rect& rect, bool selected) {
  // An item is a row's index, as setRows added it, so name, count and colour come from the newest
  // rows. An index beyond them draws nothing.
  const auto& rows = _frame.rows();
  if (item >= rows.size()) return;
  const LanTransport::SessionRow& row = rows[item];
  if (selected && _selectedRow) copyPicture(target, rect.left, rect.top, *_selectedRow);
  else if (!selected && _row) copyPicture(target, rect.left, rect.top, *_row);
  // Green is an open session and red a closed one, at 255 when selected and 180 otherwise.
  // _selectedColour changes only when a selected row is drawn, _lastColour with each row.
  if (selected) _lastColour = _selectedColour = row.open ? pf::Rgb{0, 255, 0} : pf::Rgb{255, 0, 0};
  else _lastColour = row.open ? pf::Rgb{0, 180, 0} : pf::Rgb{180, 0, 0};
  // A selected session that closed is shown once in red and cannot stay chosen.
  if (selected && !row.open) _selection = -1;
  if (!_font) return;
  pf::DeviceContext dc(target);
  dc.selectFont(_font);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor(_lastColour);
  pf::Rect name{rect.left + 1, rect.top + 4, rect.left + 238, rect.top + 26};
  dc.drawText(row.name, &name, pf::DT_SINGLELINE | pf::DT_VCENTER);
  pf::Rect count{rect.left + 247, rect.top + 4, rect.left + 388, rect.top + 26};
  dc.drawText(std::to_string(row.count), &count, pf::DT_SINGLELINE | pf::DT_VCENTER | pf::DT_CENTER);
}

// The row is counted from the top visible one: with rows 30 high and _top 2, a click at y 65 gives
// 65 / 30 + 2 = 4. A closed session or the space below the last row clears the selection.
void CSessionItemList::onLButtonDown(int x, int y) {
  (void)x;
  const int row = _rowHeight > 0 ? y / _rowHeight + _top : -1;
  const auto& rows = _frame.rows();
  const bool joinable = row >= 0 && row < _count && static_cast<std::size_t>(row) < rows.size() &&
                        rows[static_cast<std::size_t>(row)].open;
  setSelection(joinable ? row : -1);
}

pf::LRESULT CSessionItemList::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_LBUTTONDOWN: onLButtonDown(mouseX(lParam), mouseY(lParam)); return 0;
    // Kept from the base list, so that a choice by these mouse messages passes only through the
    // open check in onLButtonDown.
    case pf::WM_LBUTTONUP:
    case pf::WM_LBUTTONDBLCLK: return 0;
    default: return CSkinListBox::windowProc(message, wParam, lParam);
  }
}

CSessionListFrame::CSessionListFrame() = default;

// The children go before the window that contains them. WM_DESTROY makes the same two calls, so
// destroy() on a child must bear being repeated.
CSessionListFrame::~CSessionListFrame() {
  _scroll.destroy();
  _list.destroy();
  if (exists()) Window::destroy();
}

// Fails if the window exists already, there is no parent, or the frame picture is missing. That
// picture is loaded first because it gives the window its size; a missing item picture only brings
// in the default row of 400 by 30.
bool CSessionListFrame::create(pf::Window* parent, int x, int y) {
  if (exists() || !parent) return false;
  _frame = loadMenuPicture("Bmp\\Lan\\sessLB.bmp");
  if (!_frame) return false;
  if (!createChild(parent, {x, y, x + _frame->width(), y + _frame->height()}, pf::WS_VISIBLE, "KovSessionList"))
    return false;
  _font = createFittedFont(11, 400);
  _item = loadMenuPicture("Bmp\\Lan\\Item.bmp");
  _hiItem = loadMenuPicture("Bmp\\Lan\\HiItem.bmp");
  _slider = loadMenuPicture("Bmp\\Lan\\sldCntrl.bmp");
  // Copies out the piece of the frame picture that lies under a child, in frame coordinates; the
  // list and the scroll bar are each created with their own piece.
  const auto cut = [&](int l, int t, int r, int b) {
    Picture p = makePicture(r - l, b - t);
    const pf::Rect area{l, t, r, b};
    if (p) copyPicture(*p, 0, 0, *_frame, &area);
    return p;
  };
  const int rowHeight = _item ? _item->height() : 30;
  const int rowWidth = _item ? _item->width() : 400;
  _listArea = cut(11, 19, 11 + rowWidth, 19 + rowHeight * kVisibleRows);
  _scrollArea = cut(427, 22, 438, 167);
  _list.create(this, this, 11, 19, kVisibleRows, _listArea, _item, _hiItem, _font);
  _scroll.create(this, this, true, 427, 22, 438, 167, _scrollArea, _slider, "Bmp\\Pref\\SlDownB", "Bmp\\Pref\\SlUpB");
  _list.setSelection(-1);
  _list.setTopIndex(0);
  return true;
}

// The selection and top row are read before clear() and put back by row number afterwards. _rows
// is replaced before the list is refilled and redrawn, because drawItem reads it through rows().
void CSessionListFrame::setRows(std::vector<LanTransport::SessionRow> rows) {
  const int selection = _list.getSelection(), top = _list.getTopIndex();
  _rows = std::move(rows);
  _list.clear();
  for (std::size_t i = 0; i < _rows.size(); ++i) _list.addItem(static_cast<CSkinListBox::Item>(i));
  // Selecting a row that is gone clears the selection.
  _list.setSelection(selection);
  _list.setTopIndex(top);
  _list.redraw();
  // Fitted last, once the number of items and the top row are settled.
  fitBarToList(_list, _scroll);
}

void CSessionListFrame::onVScroll(int code, int position) { scrollListByBar(_list, _scroll, code, position); }

void CSessionListFrame::paint(pf::Surface& target, int x, int y) {
  if (_frame) copyPicture(target, x, y, *_frame);
}

pf::LRESULT CSessionListFrame::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_VSCROLL:
      onVScroll(pf::loWord(static_cast<std::uintptr_t>(wParam)), pf::hiWord(static_cast<std::uintptr_t>(wParam)));
      return 0;
    case pf::WM_COMMAND:
      // The notification code is in the high word. Comparing the handle makes the bar follow this
      // list only, so that it keeps up when a new selection scrolls the rows.
      if (pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kSelectionChanged &&
          static_cast<pf::WindowHandle>(lParam) == _list.handle())
        _scroll.setPos(_list.getTopIndex(), true);
      return 0;
    case pf::WM_DESTROY:
      _scroll.destroy();
      _list.destroy();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- states 22 and 23 ----

CSessionScreen::CSessionScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName), _list(std::make_unique<CSessionListFrame>()) {
  if (exists()) _list->create(this, 0, 184);
  // Start stays off until onIdle finds this machine hosting with more than one player.
  if (_menu) _menu->setButtonDisabled("Start", 1);
  _font = createFittedFont(10, 600);
  // The lines are drawn on the background, so it must be this screen's own picture.
  if (_background) {
    _background = copyPicture(_background);
    // A second copy that is never drawn on; drawInfo wipes old lines by copying it back.
    _clean = copyPicture(_background);
  }
  drawInfo();
}

CSessionScreen::~CSessionScreen() { _list.reset(); }

// The class serves two menu states, and only in state 22 does it show the local address and let
// the player join by a typed one.
bool CSessionScreen::tcp() const { return _menu && _menu->getState() == 22; }

// Rebuilds all lines from the current state, each in a fixed slot: with a line height of 10 they
// stand at 50 (address), 60 (version), 80 (lookup) and 90 (host or join). Noting _lineDrawn lets
// onIdle skip the redraw until the wanted line changes.
void CSessionScreen::drawInfo() {
  if (_clean && _background) copyPicture(*_background, 0, 0, *_clean);
  _infoLines.clear();
  LanTransport& net = lanTransport();
  const int h = _font ? _font->lineHeight() : 10;
  const auto line = [&](int y, const std::string& text) {
    _infoLines.push_back(text);
    if (_background) drawTextLine(*_background, _font, text, {30, y, _width, y + h}, pf::DT_SINGLELINE);
  };
  if (tcp()) line(50, "IP Address : " + net.getLocalAddressText());
  line(50 + h, "Multiplayer Version : " + net.getGameId());
  if (_lookup == kLooking) line(50 + 3 * h, "Looking for host: " + _typedAddress);
  else if (_lookup == kNotFound) line(50 + 3 * h, "Host not found: " + _typedAddress);
  if (_lineWanted == kHostLine) line(50 + 4 * h, "Host : " + net.getSessionName());
  else if (_lineWanted == kJoinLine) line(50 + 4 * h, "Join : " + net.getSessionName());
  _lineDrawn = _lineWanted;
  redraw();
}

// Shared by a join from the list and one by address. It only sets the wanted line; drawing it is
// left to onIdle.
void CSessionScreen::joined() {
  if (MultiplayerSession* s = lanTransport().session()) s->setLocalPlayerName(callsign());
  if (!_menu) return;
  _menu->setButtonDisabled("Callsign", 1);
  if (!_menu->chatFrame()) _menu->openChatFrame();
  _menu->setButtonDisabled("Join", 1);
  _lineWanted = kJoinLine;
}

void CSessionScreen::onIdle() {
  const std::uint32_t now = pf::timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms. _idled lets the first call through whatever the clock says.
  if (_idled && now - _lastIdle < kIdleGateMs) return;
  _idled = true;
  _lastIdle = now;
  LanTransport& net = lanTransport();
  net.refreshSessions();
  _list->setRows(net.getSessionList());
  redraw();

  MultiplayerSession* s = net.session();
  const bool networked = s && s->isNetworked();
  if (networked && s->isHost() && _menu) {
    // A host left alone loses Start and the chat, history included. This runs on every pass, so
    // the chatFrame() tests keep the frame from being opened or deleted repeatedly.
    if (s->playerCount() <= 1) {
      _menu->setButtonDisabled("Start", 1);
      if (_menu->chatFrame()) {
        _menu->deleteChatFrame();
        if (chatLinePtr) chatLinePtr->close();
        resetChatHistory();
      }
    } else {
      _menu->setButtonDisabled("Start", 0);
      if (!_menu->chatFrame()) _menu->openChatFrame();
    }
  }

  // The transport can report a pending direct join itself; its address then replaces the typed
  // one, and the lookup below runs as if it had been entered here.
  if (std::string address; net.takeDirectJoinPending(&address)) {
    _typedAddress = address;
    _lookup = kLooking;
    drawInfo();
  }
  // The first pass only starts the clock. The lookup ends once a session is networked or more than
  // three timeouts have passed: with a timeout of 2000 ms, after 6000 ms. "Not found" needs both a
  // reported timeout and an empty session list; otherwise the lookup line just goes, and joined()
  // follows if there is more than one player.
  if (_lookup == kLooking) {
    if (_lookupStart == 0) {
      _lookupStart = nonZero(now);
    } else if (now - _lookupStart > 3 * net.getJoinRemoteIpTimeout() || networked) {
      _lookupStart = 0;
      if (!net.takeJoinTimedOut() || !net.getSessionList().empty()) {
        _lookup = kNoLookup;
        if (net.getPlayerCount() > 1) joined();
      } else {
        _lookup = kNotFound;
        _missingSince = nonZero(now);
      }
      drawInfo();
    }
  }
  if (_lookup == kNotFound && now - _missingSince > kNotFoundShownMs) {
    _lookup = kNoLookup;
    _missingSince = 0;
    drawInfo();
  }
  // networked is false for a null session, so s is only followed when it exists.
  _lineWanted = !networked ? kNoLine : s->isHost() ? kHostLine : kJoinLine;
  if (_lineWanted != _lineDrawn) drawInfo();
}

int CSessionScreen::onPaletteButton(int palette, int index) {
  const std::string name = paletteButtonName(_menu, palette, index);
  // Any button drops the lookup and its line before being dispatched. onJoin may start a new
  // lookup, and the next onIdle pass restores the host or join line.
  _lookup = kNoLookup;
  _lookupStart = _missingSince = 0;
  _lineWanted = kNoLine;
  drawInfo();
  if (pf::equalsNoCase(name, "Callsign")) {
    // An empty callsign is asked for again; Cancel keeps the one there is.
    for (;;) {
      const auto text = askText(_menu, "Enter new Callsign :", 13, callsign());
      if (!text) break;
      if (text->empty()) {
        showBox(SessionBox::kEmptyCallsign);
        continue;
      }
      CGameSettings::setText(gameSettings().callsign, *text);
      // Read back through callsign(), so the session gets the name as the settings stored it.
      if (MultiplayerSession* s = lanTransport().session()) s->setLocalPlayerName(callsign());
      break;
    }
    return 1;
  }
  if (pf::equalsNoCase(name, "Host")) return onHost();
  if (pf::equalsNoCase(name, "Join")) return onJoin();
  return 1;
}

int CSessionScreen::onHost() {
  LanTransport& net = lanTransport();
  MultiplayerSession* s = net.session();
  if (s && s->isNetworked()) {
    // Copied to locals because returnToConnection may replace this screen, after which its members
    // must not be touched; the pointer comparison comes first for that reason.
    CMenuWnd* menu = _menu;
    const CMenuScreen* self = this;
    if (!menu || !menu->confirmLeaveSession()) return 0;
    menu->returnToConnection();
    // Returning to the connection may have replaced this screen.
    if (menu->screen() != self) return 0;
    if (s->isNetworked()) return 1;
  }
  const auto text = askText(_menu, "Enter new session name :", 20, std::string());
  // The prompt allows 20 characters but the name is cut to 19. Cancel or a refused name ends at
  // the Start line below, while a failed hosting shows a box instead.
  if (text && net.setSessionName(text->substr(0, 19))) {
    if (net.hostSession()) {
      if (s) s->setLocalPlayerName(callsign());
      if (_menu) {
        _menu->setButtonDisabled("Callsign", 1);
        _menu->setButtonDisabled("Join", 1);
      }
      return 1;
    }
    showBox(SessionBox::kHostFailed);
    return 0;
  }
  if (_menu) _menu->setButtonDisabled("Start", 1);
  return 0;
}

// A selected row takes precedence over a typed address, which is offered only in state 22 with
// nothing selected. Being networked already counts as success.
int CSessionScreen::onJoin() {
  LanTransport& net = lanTransport();
  if (MultiplayerSession* s = net.session(); s && s->isNetworked()) return 1;
  const int row = _list->list().getSelection();
  if (row >= 0) {
    // The list as it stands now: the session may have gone since the last refresh.
    const std::vector<LanTransport::SessionRow> rows = net.getSessionList();
    if (static_cast<std::size_t>(row) >= rows.size() || !rows[static_cast<std::size_t>(row)].open) {
      showBox(SessionBox::kCannotJoin);
      return 0;
    }
    // The row number is passed on as it is, so joinSession must count rows in the same order as
    // getSessionList.
    if (!net.joinSession(row)) {
      showBox(SessionBox::kJoinFailed);
      return 0;
    }
    joined();
    return 1;
  }
  if (!tcp()) return 0;
  const auto text = askText(_menu, "Enter IP address :", 30, _typedAddress);
  if (text) {
    _typedAddress = *text;
    // Set before the call because the outcome is not awaited here: onIdle times the lookup and
    // completes the join, which is why this path returns 0 even for an accepted address.
    _lookup = kLooking;
    drawInfo();
    if (!net.joinSessionDirect(*text)) showBox(SessionBox::kCannotJoin);
  }
  return 0;
}

// Leaving a networked session needs the player's consent; without a menu to ask through, the
// answer is no.
int CSessionScreen::canGoBack() {
  MultiplayerSession* s = lanTransport().session();
  if (s && s->isNetworked()) return _menu && _menu->confirmLeaveSession() ? 1 : 0;
  return 1;
}

// ---- state 29 ----

CSideScreen::CSideScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  _font = createFittedFont(10, 400);
  // Player names are painted into the background itself, so the screen needs its own copy to draw
  // on and a second, untouched one to erase with.
  if (_background) {
    _background = copyPicture(_background);
    _clean = copyPicture(_background);
  }
}

void CSideScreen::onIdle() {
  MultiplayerSession* s = lanTransport().session();
  if (!s) return;
  if (_menu && s->blueCount >= s->blueLimit) _menu->setButtonDisabled("Blue", 1);
  if (_menu && s->redCount >= s->redLimit) _menu->setButtonDisabled("Red", 1);
  if (!_names) return;
  std::vector<std::string> blue, red;
  for (int p = 1; p <= s->playerCount(); ++p) {
    const int side = s->getPlayerSide(p);
    if (side == MultiplayerSession::kSideBlue) blue.push_back(s->getPlayerName(p));
    else if (side == MultiplayerSession::kSideRed) red.push_back(s->getPlayerName(p));
  }
  // Repaints only when a list changed. _drawnOnce lets the first pass draw even though both lists
  // may still be empty and so equal the stored ones.
  if (_drawnOnce && blue == _blue && red == _red) return;
  _blue = std::move(blue);
  _red = std::move(red);
  _drawnOnce = true;
  if (_clean && _background) copyPicture(*_background, 0, 0, *_clean);
  const auto column = [&](const std::vector<std::string>& names, int x) {
    for (std::size_t k = 0; k < names.size() && _background; ++k) {
      const int y = kFirstRowY + kRowStep * static_cast<int>(k);
      drawTextLine(*_background, _font, names[k], {x, y, x + 200, y + kRowStep}, pf::DT_SINGLELINE | pf::DT_VCENTER);
    }
  };
  column(_blue, kBlueX);
  column(_red, kRedX);
  redraw();
}

// A host's choice is stored at once, while another player's must wait for the host's answer. Other
// button names are passed to requestSide as kSideNone, and a refusal there ends the handling.
int CSideScreen::onPaletteButton(int palette, int index) {
  const std::string name = paletteButtonName(_menu, palette, index);
  const int side = pf::equalsNoCase(name, "Blue")  ? MultiplayerSession::kSideBlue
                   : pf::equalsNoCase(name, "Red") ? MultiplayerSession::kSideRed
                                                   : MultiplayerSession::kSideNone;
  MultiplayerSession* s = lanTransport().session();
  if (!s || !s->requestSide(side)) return 1;
  if (s->isHost()) {
    gameSettings().side = static_cast<std::uint32_t>(side);
    if (_menu) {
      _menu->setButtonDisabled("Blue", 1);
      _menu->setButtonDisabled("Red", 1);
    }
  } else if (_menu && !_waiting) {
    // The host answers with event 7 or 8; until then nothing else can be chosen.
    _waiting = true;
    pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Wait);
    _menu->enable(false);
  }
  return 1;
}

// Undoes the wait cursor and the disabled menu. The flag makes a call without a wait do nothing,
// so the events and WM_DESTROY can call it freely.
void CSideScreen::endWait() {
  if (!_waiting) return;
  _waiting = false;
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
  if (_menu) _menu->enable(true);
}

void CSideScreen::onNetworkEvent(int code, std::uint32_t argument) {
  MultiplayerSession* s = lanTransport().session();
  switch (code) {
    case kEventSideRefused: endWait(); return;
    case kEventSideApplied: {
      endWait();
      // The low 16 bits are the player and the high 16 the side: 0x00020003 is player 3 on side 2.
      // The event also arrives for other players, so only the local player's side goes into the
      // settings.
      const int player = static_cast<int>(argument & 0xFFFFu), side = static_cast<int>(argument >> 16);
      if (s && player == s->localPlayer()) {
        gameSettings().side = static_cast<std::uint32_t>(side);
        if (_menu) {
          _menu->setButtonDisabled("Blue", 1);
          _menu->setButtonDisabled("Red", 1);
        }
      }
      // Refreshes the name columns now instead of at the next idle pass.
      onIdle();
      return;
    }
    case kEventSidesAccepted:
      if (!_menu) return;
      _menu->setButtonDisabled("Blue", 1);
      _menu->setButtonDisabled("Red", 1);
      _menu->launchMission();
      return;
    default: return;
  }
}

// Going back is always allowed, but the session's selection is restarted first.
int CSideScreen::canGoBack() {
  if (MultiplayerSession* s = lanTransport().session()) s->restartSelection();
  return 1;
}

void CSideScreen::setBackground(const std::string& path) {
  CMenuScreen::setBackground(path);
  // Stops onIdle before it draws names; otherwise it would copy _clean, taken from the former
  // picture, over the new one.
  _names = false;
}

pf::LRESULT CSideScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case SessionScreenMessage::kNetworkEvent:
      onNetworkEvent(static_cast<int>(wParam), static_cast<std::uint32_t>(lParam));
      return 0;
    // A screen destroyed during a wait would otherwise leave the menu disabled and the wait cursor
    // showing.
    case pf::WM_DESTROY: endWait(); return CMenuScreen::windowProc(message, wParam, lParam);
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}

// ---- state 27 ----

const std::array<const char*, 8>& CAllOutWarScreen::aircraftButtons() {
  static const std::array<const char*, 8> names = {"F15", "F16", "F4X", "Lynx", "Kestrel", "Mirage", "Mig23", "Mig29"};
  return names;
}

int CAllOutWarScreen::aircraftOfButton(const std::string& name) {
  // Runs parallel to aircraftButtons(), so both must change together. The values are not the
  // positions: "F4X" at position 2 gives type 3, and no button gives type 2.
  static constexpr std::array<int, 8> kTypes = {0, 1, 3, 4, 5, 6, 7, 8};
  const auto& names = aircraftButtons();
  for (std::size_t k = 0; k < names.size(); ++k)
    if (pf::equalsNoCase(name, names[k])) return kTypes[k];
  return -1;
}

CAllOutWarScreen::CAllOutWarScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                   const std::string& screenName)
    : CMissionListScreen(menu, left, top, right, bottom, screenName) {
  allOutWarRecord().prepare();
}

// Allows one choice, as all aircraft buttons go off at the first. The type is only requested here;
// the record changes when a kPlayerAircraft message reaches onPlayerAircraft.
int CAllOutWarScreen::onPaletteButton(int palette, int index) {
  const int type = aircraftOfButton(paletteButtonName(_menu, palette, index));
  if (type < 0) return 1;
  if (_menu)
    for (const char* b : aircraftButtons()) _menu->setButtonDisabled(b, 1);
  if (MultiplayerSession* s = lanTransport().session()) s->requestAircraftType(type);
  return 1;
}

int CAllOutWarScreen::canGoBack() {
  if (MultiplayerSession* s = lanTransport().session()) s->restartSelection();
  return 1;
}

// The result is dropped on purpose of the check inside: a message with a player number out of
// range simply changes nothing.
void CAllOutWarScreen::onPlayerAircraft(std::uint32_t argument) { allOutWarRecord().applyPlayerAircraft(argument); }

void CAllOutWarScreen::onStartAllOutWar() {
  // Stored before the launch, so the settings already name this mission when it begins.
  gameSettings().missionId = AllOutWarRecord::kMissionId;
  if (_menu) _menu->launchMission();
}

void CAllOutWarScreen::onFly() {
  if (MultiplayerSession* s = lanTransport().session()) s->setLocalAircraftControl(3);
  if (!_menu) return;
  // Set before close(), so the code is in place by the time the menu ends.
  _menu->exitCode = 1;
  _menu->close();
}

pf::LRESULT CAllOutWarScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    // The packed player and type travel in wParam here, whereas CSideScreen takes its event
    // argument from lParam.
    case SessionScreenMessage::kPlayerAircraft: onPlayerAircraft(static_cast<std::uint32_t>(wParam)); return 0;
    case SessionScreenMessage::kStartAllOutWar: onStartAllOutWar(); return 0;
    case SessionScreenMessage::kFly: onFly(); return 0;
    default: return CMissionListScreen::windowProc(message, wParam, lParam);
  }
}
