/*
 * Holds the pilots of the pilot log in memory, shows them as a list with a scroll bar, and writes
 * them back to dat.dat when the window is destroyed. The constructor fills _pilots and _current,
 * create builds the window over them, and the setters change the current record in place. A change
 * of pilot first asks the log screen to leave its page, then moves _current and loads that pilot's
 * records. List items are indexes into _pilots, so newPilot and removePilot call refillList after
 * changing the vector.
 */
#include "menu/pilot_roster.h"

#include <algorithm>
#include <cstring>

#include "kernel/uplink.h"
#include "menu/fixed_field.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_log_screen.h"
#include "menu/pilot_records.h"
#include "platform/file_io.h"

namespace pf = kov::platform;

namespace {

// Low byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00, and wordAt reads
// it back the same way.
void putWord(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Put together from single bytes, so p needs no alignment, but four bytes must be there.
std::uint32_t wordAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::string PilotRecord::nameText() const { return fixedFieldText(name); }
std::string PilotRecord::callsignText() const { return fixedFieldText(callsign); }
void PilotRecord::setName(const std::string& text) { setFixedField(name, text); }
void PilotRecord::setCallsign(const std::string& text) { setFixedField(callsign, text); }

// The order and widths here are the file format: 11 + 13 + 4 + 4 + 4 make the 36 bytes that
// parseRoster steps by. Two pilots give 4 + 72 = 76 bytes.
std::string rosterBytes(const RosterFile& roster) {
  std::string out;
  putWord(out, roster.current);
  for (const PilotRecord& p : roster.pilots) {
    out.append(p.name.data(), p.name.size());
    out.append(p.callsign.data(), p.callsign.size());
    putWord(out, p.id);
    putWord(out, p.photo);
    // Fills the record up to 36 bytes. parseRoster does not read this word, so a value stored here
    // would be lost at the next write.
    putWord(out, 0);
  }
  return out;
}

// Fewer than four bytes give an empty roster, and the division drops a partial record at the end:
// 80 bytes give (80 - 4) / 36 = 2 pilots. The index is passed on unchecked; the CPilotRoster
// constructor compares it with the count.
RosterFile parseRoster(const std::vector<std::uint8_t>& bytes) {
  RosterFile roster;
  if (bytes.size() < 4) return roster;
  roster.current = wordAt(bytes.data());
  const std::size_t count = (bytes.size() - 4) / PilotRecord::kBytes;
  roster.pilots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = bytes.data() + 4 + i * PilotRecord::kBytes;
    PilotRecord r;
    std::memcpy(r.name.data(), p, PilotRecord::kNameSize);
    std::memcpy(r.callsign.data(), p + 11, PilotRecord::kCallsignSize);
    // A name that fills its field still ends inside it.
    r.name.back() = 0;
    r.callsign.back() = 0;
    r.id = wordAt(p + 24);
    r.photo = wordAt(p + 28);
    roster.pilots.push_back(r);
  }
  return roster;
}

// ---- the list --------------------------------------------------------------------------

void CPilotRosterList::drawItem(Item item, pf::Surface& target, const pf::Rect& rect, bool selected) {
  // An index outside the vector draws an empty row instead of reading past the end.
  const auto index = static_cast<std::size_t>(item);
  const std::string name =
      _roster && index < _roster->pilots().size() ? _roster->pilots()[index].nameText() : std::string();
  drawText(name.c_str(), target, rect, selected, {0, 128, 0}, pf::DT_SINGLELINE | pf::DT_CENTER | pf::DT_VCENTER, _font);
}

pf::LRESULT CPilotRosterList::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == pf::WM_LBUTTONDBLCLK && _roster) {
    // The base list handles the double click first, so a selection change it reports can reach
    // selectPilot before login reads the current pilot.
    CSkinListBox::windowProc(message, wParam, lParam);
    pf::windowSystem().releaseCapture();
    CPilotRoster* roster = _roster;
    if (!roster->login()) return 0;
    // The menu goes on to the main menu; the roster window is written and goes with it.
    CMenuWnd* menu = dynamic_cast<CMenuWnd*>(roster->parent());
    roster->destroyWindow();
    if (menu) menu->pendingState = 1;
    return 0;
  }
  return CSkinListBox::windowProc(message, wParam, lParam);
}

// ---- the roster ------------------------------------------------------------------------

CPilotRoster::CPilotRoster(std::filesystem::path folder, CPilotLogScreen* screen)
    : _folder(std::move(folder)), _screen(screen) {
  // When the file reads but holds no full record, _pilots stays empty, so current() can be null
  // from the start.
  const auto bytes = pf::readFileBytes(_folder / "dat.dat");
  if (bytes) {
    RosterFile file = parseRoster(*bytes);
    _pilots = std::move(file.pilots);
    // An index naming no pilot stands for the first one.
    _current = file.current < _pilots.size() ? static_cast<int>(file.current) : 0;
  } else {
    PilotRecord p;
    p.id = kFirstId;
    p.setName(kDefaultName);
    p.setCallsign(kDefaultCallsign);
    _pilots.push_back(p);
    _current = 0;
  }
  _list.setRoster(this);
}

// The window must go here and not in a base destructor: by then WM_DESTROY would no longer reach
// this class's windowProc, and the roster would not be written.
CPilotRoster::~CPilotRoster() { destroyWindow(); }

// Null for an empty roster. The pointer leads into the vector, so adding or erasing a pilot makes
// it stale.
PilotRecord* CPilotRoster::current() {
  return _current >= 0 && static_cast<std::size_t>(_current) < _pilots.size() ? &_pilots[static_cast<std::size_t>(_current)]
                                                                             : nullptr;
}

// The background is loaded first because its size becomes the window's size; without it there is
// no window. The other pictures may be missing without stopping the call.
bool CPilotRoster::create(pf::Window* parent, int x, int y) {
  if (exists()) return false;
  _background = loadMenuPicture("Bmp\\Log\\PilotsLB.bmp");
  if (!_background) return false;
  if (!createChild(parent, {x, y, x + _background->width(), y + _background->height()}, 0, "KovPilotRoster"))
    return false;
  // onDestroy writes once for each window, so a window created again has to clear the flag.
  _written = false;
  _item = loadMenuPicture("Bmp\\Log\\Item.bmp");
  _hiItem = loadMenuPicture("Bmp\\Log\\HiItem.bmp");
  _slider = loadMenuPicture("Bmp\\Log\\Slider.bmp");
  // Right and bottom are exclusive: cut(28, 11, 103, 199) gives a picture 75 wide and 188 high.
  const auto cut = [&](int l, int t, int r, int b) {
    Picture p = makePicture(r - l, b - t);
    const pf::Rect area{l, t, r, b};
    if (p) copyPicture(*p, 0, 0, *_background, &area);
    return p;
  };
  _listArea = cut(28, 11, 103, 199);
  _scrollArea = cut(1, 1, 16, 199);
  _scroll.create(this, this, true, 1, 1, 16, 199, _scrollArea, _slider, "Bmp\\Log\\SlDownB", "Bmp\\Log\\SlUpB");
  _list.create(this, this, 28, 11, kVisibleRows, _listArea, _item, _hiItem,
               _screen ? _screen->font() : createFittedFont(11, 400));
  // Comes after both children are created, because refillList skips the selection and the scroll
  // range for a window that does not exist.
  refillList();
  pilotRecords().loadPilot(current() ? current()->id : 0);
  return true;
}

void CPilotRoster::refillList() {
  _list.clear();
  for (std::size_t i = 0; i < _pilots.size(); ++i) _list.addItem(static_cast<CSkinListBox::Item>(i));
  if (_list.exists()) {
    // The selection names the current pilot already: its notice changes nothing.
    _list.setSelection(_current);
    _list.setTopIndex(_current);
  }
  syncScroll();
}

void CPilotRoster::syncScroll() {
  if (!_scroll.exists()) return;
  // The range counts the rows that can scroll off the top: 15 pilots with 11 visible rows give 0
  // to 4, and 11 or fewer give 0 to 0.
  _scroll.setRange(0, std::max(static_cast<int>(_pilots.size()) - kVisibleRows, 0), false);
  _scroll.setPos(_list.getTopIndex(), true);
}

void CPilotRoster::destroyWindow() {
  if (exists()) destroy();
}

// Takes the lowest free id: with 14, 15 and 17 in use the result is 16. A removed pilot's id is
// given out again, so files left under it would pass to the next pilot.
std::uint32_t CPilotRoster::nextPilotId() const {
  for (std::uint32_t id = kFirstId;; ++id)
    if (std::none_of(_pilots.begin(), _pilots.end(), [&](const PilotRecord& p) { return p.id == id; })) return id;
}

// Unlike callsigns, names may repeat among pilots, so nothing is compared here.
bool CPilotRoster::setPilotName(const std::string& text) {
  PilotRecord* p = current();
  if (text.empty() || !p) return false;
  p->setName(text);
  return true;
}

int CPilotRoster::setCallsign(const std::string& text) {
  PilotRecord* p = current();
  if (text.empty()) return 26;
  // Cut to 12 characters before comparing, since the field holds no more: two texts that differ
  // only from the 13th on count as the same callsign.
  const std::string stored = text.substr(0, PilotRecord::kCallsignSize - 1);
  for (std::size_t i = 0; i < _pilots.size(); ++i)
    if (static_cast<int>(i) != _current && _pilots[i].callsignText() == stored) return 27;
  if (p) p->setCallsign(stored);
  return 0;
}

void CPilotRoster::setPhoto(std::uint32_t number) {
  if (PilotRecord* p = current()) p->photo = number;
}

bool CPilotRoster::isBlankPilot() const {
  const PilotRecord* p = current();
  return p && p->blank();
}

// A refusal by the page leaves everything as it was. The new record has no name or callsign, so it
// is dropped again if it is still blank and current when the roster closes.
bool CPilotRoster::newPilot() {
  if (_screen && !_screen->leavePage(true)) return false;
  PilotRecord p;
  p.id = nextPilotId();
  _pilots.push_back(p);
  _current = static_cast<int>(_pilots.size()) - 1;
  pilotRecords().loadPilot(p.id);
  refillList();
  if (_screen) _screen->showPage(CPilotLogScreen::kDossier);
  return true;
}

void CPilotRoster::removePilot() {
  if (_pilots.size() < 2) return;
  if (_list.getSelection() >= 0) _current = _list.getSelection();
  PilotRecord* p = current();
  if (!p) return;
  // A blank pilot goes without a question. For any other, having no shell to ask counts as a no.
  if (!p->blank()) {
    MenuShell* shell = UpLink<MenuShell>::get();
    if (!shell || shell->askBox(29, MenuShell::kYesNoBox) != MenuShell::kYes) return;
  }
  if (_screen) _screen->leavePage(false);
  // The id is used before the erase, after which p no longer points to this pilot.
  deletePilotFiles(p->id);
  _pilots.erase(_pilots.begin() + _current);
  // The next pilot moves into the gap, so the index stays unless the last one went: with three
  // pilots and index 2, two remain and the index becomes 1.
  if (_current >= static_cast<int>(_pilots.size())) --_current;
  pilotRecords().loadPilot(current() ? current()->id : 0);
  refillList();
  if (_screen) _screen->showPage(CPilotLogScreen::kDossier);
}

bool CPilotRoster::login() {
  if (_screen && !_screen->leavePage(true)) return false;
  const PilotRecord* p = current();
  if (!p) return true;
  CGameSettings& s = gameSettings();
  s.pilotId = p->id;
  CGameSettings::setText(s.pilotName, p->nameText());
  CGameSettings::setText(s.callsign, p->callsignText());
  return true;
}

bool CPilotRoster::selectPilot(int index) {
  // The current row counts as success, so setting the selection back to _current, as the refusal
  // below does, starts no second change.
  if (index < 0 || static_cast<std::size_t>(index) >= _pilots.size() || index == _current) return true;
  if (_screen && !_screen->leavePage(true)) {
    _list.setSelection(_current);
    return false;
  }
  _current = index;
  pilotRecords().loadPilot(_pilots[static_cast<std::size_t>(index)].id);
  if (_screen) _screen->showPage(CPilotLogScreen::kDossier);
  syncScroll();
  return true;
}

void CPilotRoster::deletePilotFiles(std::uint32_t id) const {
  std::error_code ec;
  // With an error code remove does not throw, so a pilot lacking some of these files is no
  // problem.
  for (const char* ext : {".not", ".mis", ".bmp"}) std::filesystem::remove(_folder / (std::to_string(id) + ext), ec);
}

void CPilotRoster::onDestroy() {
  // A second call must not get through, or it could drop another blank pilot.
  if (_written) return;
  _written = true;
  if (PilotRecord* p = current(); p && p->blank()) {
    deletePilotFiles(p->id);
    _pilots.erase(_pilots.begin() + _current);
    _current = std::max(_current - 1, 0);
  }
  writeRoster();
}

bool CPilotRoster::writeRoster() const {
  RosterFile file;
  file.current = static_cast<std::uint32_t>(std::max(_current, 0));
  file.pilots = _pilots;
  return pf::writeFileBytes(_folder / "dat.dat", rosterBytes(file), pf::MakeFolders::Yes);
}

void CPilotRoster::paint(pf::Surface& target, int x, int y) {
  if (_background) copyPicture(target, x, y, *_background);
}

pf::LRESULT CPilotRoster::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_COMMAND:
      if (pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kSelectionChanged &&
          static_cast<pf::WindowHandle>(lParam) == _list.handle())
        selectPilot(_list.getSelection());
      return 0;
    case pf::WM_VSCROLL: {
      const int code = static_cast<int>(wParam & 0xFFFF);
      // The position is read back from the list after the move, so the thumb shows the row the
      // list really has on top.
      int top = _list.getTopIndex();
      if (code == CSkinScrollBar::kPageStart) top -= kVisibleRows;
      else if (code == CSkinScrollBar::kPageEnd) top += kVisibleRows;
      else if (code == CSkinScrollBar::kThumb) top = static_cast<int>((wParam >> 16) & 0xFFFF);
      _list.setTopIndex(std::max(top, 0));
      _scroll.setPos(_list.getTopIndex(), true);
      return 0;
    }
    case pf::WM_SETFOCUS: _list.setFocus(); return 0;
    case pf::WM_DESTROY:
      onDestroy();
      _scroll.destroy();
      _list.destroy();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
