/*
 * Shows a pilot's log as four tabbed pages, one window at a time, next to a roster window that
 * lives beside them. The state message leads to onShown, which opens the roster and the dossier; a
 * tab click goes through leavePage, which may refuse, and then showPage. The pages draw their
 * contents into their own bitmaps when created, so a page shown again reads the records afresh.
 * The dossier writes name, callsign and photo back to the roster, and its checks keep the player
 * on the page until they pass.
 */
#include "menu/pilot_log_screen.h"

#include <algorithm>
#include <cstdio>

#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/picture_chooser.h"
#include "menu/pilot_records.h"
#include "platform/paths.h"

namespace pf = kov::platform;

namespace {

constexpr int kPageX = 26, kPageY = 55, kTabX = 26, kTabY = 29;
constexpr pf::Rgb kRed{255, 0, 0};

// A nearest-pixel stretch of the whole source into the rectangle of the target.
void stretchInto(pf::Surface& target, const pf::Rect& to, const pf::Surface& source) {
  if (source.width() <= 0 || source.height() <= 0 || to.empty()) return;
  for (int y = 0; y < to.height(); ++y) {
    const int ty = to.top + y;
    if (ty < 0 || ty >= target.height()) continue;
    // Scales by whole-number division: with a source 100 high and a target 50 high, row 10 takes
    // source row 20.
    const int sy = y * source.height() / to.height();
    for (int x = 0; x < to.width(); ++x) {
      const int tx = to.left + x;
      if (tx < 0 || tx >= target.width()) continue;
      target.setPixel(tx, ty, source.pixel(x * source.width() / to.width(), sy));
    }
  }
}

// The y given is the baseline of the text, not its top. Without a font nothing is drawn.
void drawBaselineText(pf::Surface& target, const std::shared_ptr<pf::Font>& font, int x, int y, const std::string& text) {
  if (!font) return;
  pf::DeviceContext dc(target);
  dc.selectFont(font);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor(kMenuGreen);
  dc.setTextAlign(pf::TA_LEFT | pf::TA_BASELINE);
  dc.textOut(x, y, text);
}

// Copies a piece of the page's picture to serve as the background of an edit field, so that the
// field blends into the page.
Picture cutOut(const pf::Surface* source, int x, int y, int w, int h) {
  Picture p = makePicture(w, h);
  if (p && source) {
    const pf::Rect area{x, y, x + w, y + h};
    copyPicture(*p, 0, 0, *source, &area);
  }
  return p;
}

}  // namespace

// ---- the dossier -----------------------------------------------------------------------

CDossierPage::CDossierPage(CPilotLogScreen* screen)
    : CBitmapPanel(menuPath("Bmp\\Log\\Dossier.bmp")), _screen(screen) {}

// Without a current pilot the fields stay empty and photo 0 is shown. With one, points, missions
// passed and rank are drawn straight into the page's bitmap.
int CDossierPage::create(pf::Window* parent, int x, int y) {
  if (!CBitmapPanel::create(parent, x, y)) return 0;
  std::string name, callsign;
  _photo = 0;
  CPilotRoster& roster = _screen->roster();
  if (const PilotRecord* p = roster.current()) {
    name = p->nameText();
    callsign = p->callsignText();
    _photo = p->photo;
    const CPilotRecords& records = pilotRecords();
    const char* rank = rankOfPoints(records.totals.points);
    drawBaselineText(*_surface, _screen->font(), 96, 188, std::to_string(records.totals.points));
    drawBaselineText(*_surface, _screen->font(), 140, 220, std::to_string(records.missionsPassed));
    drawBaselineText(*_surface, _screen->font(), 80, 156, rank);
    // Showing the dossier also refreshes the rank kept in the game settings.
    CGameSettings::setText(gameSettings().rankName, rank);
  }
  _nameEdit.create(this, 106, 30, cutOut(_surface.get(), 106, 30, 170, 18), _screen->font(), 10, name.c_str());
  _callsignEdit.create(this, 106, 64, cutOut(_surface.get(), 106, 64, 170, 18), _screen->font(), 12, callsign.c_str());
  // The name counts as the field used last, so a first move to the callsign already checks the
  // name.
  _lastFocus = &_nameEdit;
  showPhoto(_photo, false);
  return 1;
}

// Numbers below kOwnPhoto pick a picture that comes with the game; from there on the pilot's own
// file, named after the id, is loaded. If no picture loads, the page and the record stay
// unchanged.
bool CDossierPage::showPhoto(std::uint32_t number, bool) {
  CPilotRoster& roster = _screen->roster();
  PilotRecord* p = roster.current();
  Picture picture;
  if (number < PilotRecord::kOwnPhoto) picture = loadMenuPicture("Bmp\\Log\\Pilots\\" + std::to_string(number) + ".bmp");
  else if (p) picture = loadPictureFile((roster.folder() / (std::to_string(p->id) + ".bmp")).string());
  if (!picture) return false;
  if (_surface) stretchInto(*_surface, {kPhotoX, kPhotoY, kPhotoX + kPhotoWidth, kPhotoY + kPhotoHeight}, *picture);
  // An own picture is recorded under the pilot's id, whatever number was passed in.
  _photo = number < PilotRecord::kOwnPhoto || !p ? number : p->id;
  if (p) p->photo = _photo;
  return true;
}

// Copies the chosen file into the roster's folder under the pilot's id, replacing an earlier one,
// so the log does not depend on the original. If the folder cannot be made, the copy fails and the
// photo stays as it was.
bool CDossierPage::takeOwnPhoto(const std::string& file) {
  CPilotRoster& roster = _screen->roster();
  const PilotRecord* p = roster.current();
  if (!p) return false;
  std::error_code ec;
  const std::filesystem::path own = roster.folder() / (std::to_string(p->id) + ".bmp");
  std::filesystem::create_directories(roster.folder(), ec);
  if (!std::filesystem::copy_file(file, own, std::filesystem::copy_options::overwrite_existing, ec)) return false;
  return showPhoto(p->id < PilotRecord::kOwnPhoto ? PilotRecord::kOwnPhoto : p->id, true);
}

void CDossierPage::openPhotoChooser() {
  // The answer comes later, when the page's window may be gone, hence the exists test. The object
  // itself must still live, which the screen's destructor ensures by closing the chooser first.
  CPictureChooser::open(parent(), pf::resolvePath("."), [this](const std::string& file) {
    if (exists()) takeOwnPhoto(file);
  });
}

// The roster decides whether the name is accepted. On refusal a message box appears and the focus
// returns to the field.
bool CDossierPage::validateName() {
  if (_screen->roster().setPilotName(_nameEdit.getText().substr(0, 10))) return true;
  CPilotLogScreen::ask(28, MenuShell::kOkBox);
  _nameEdit.setFocus();
  return false;
}

bool CDossierPage::validateCallsign() {
  // The result is 0 for an accepted callsign and otherwise the number of the message box to show.
  const int refused = _screen->roster().setCallsign(_callsignEdit.getText().substr(0, 12));
  if (refused == 0) return true;
  CPilotLogScreen::ask(refused, MenuShell::kOkBox);
  _callsignEdit.setFocus();
  return false;
}

// A page without a window passes, so it cannot block leaving. The callsign is checked only after
// the name has passed, so the player sees one box at a time.
bool CDossierPage::validate() {
  if (!exists()) return true;
  // A refused check sets the focus itself, and the flag keeps the resulting focus message from
  // starting another check.
  _validating = true;
  const bool ok = validateName() && validateCallsign();
  _validating = false;
  if (ok) _screen->roster().setPhoto(_photo);
  return ok;
}

pf::LRESULT CDossierPage::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_LBUTTONDOWN:
    case pf::WM_RBUTTONDOWN: {
      const int x = mouseX(lParam), y = mouseY(lParam);
      if (!pointInRect(x, y, kPhotoX, kPhotoY, kPhotoX + kPhotoWidth, kPhotoY + kPhotoHeight)) return 0;
      if (message == pf::WM_RBUTTONDOWN) {
        openPhotoChooser();
        return 0;
      }
      // Each left click steps to the next number, as from 3 to 4. A number without a picture, or
      // an own photo, leads back to 0.
      const std::uint32_t next = _photo < PilotRecord::kOwnPhoto ? _photo + 1 : 0;
      if (!showPhoto(next, true)) showPhoto(0, true);
      return 0;
    }
    case pf::WM_COMMAND: {
      const int code = pf::hiWord(static_cast<std::uintptr_t>(wParam));
      const auto from = static_cast<pf::WindowHandle>(lParam);
      CSkinEdit* edit = from == _nameEdit.handle() ? &_nameEdit : from == _callsignEdit.handle() ? &_callsignEdit : nullptr;
      if (!edit) return 0;
      CSkinEdit* other = edit == &_nameEdit ? &_callsignEdit : &_nameEdit;
      if (code == SkinNotify::kEnter || code == SkinNotify::kTab) {
        // Moving the focus is enough: the field left behind is checked when the other one reports
        // the focus.
        other->setFocus();
      } else if (code == SkinNotify::kFocusGained && !_validating) {
        if (_lastFocus == other) {
          _validating = true;
          const bool ok = other == &_nameEdit ? validateName() : validateCallsign();
          _validating = false;
          // After a refusal _lastFocus still names the refused field, to which the check has
          // returned the focus.
          if (!ok) return 0;
        }
        _lastFocus = edit;
      }
      return 0;
    }
    case pf::WM_SETFOCUS:
      // The page takes no typing itself, so it passes the focus on to the field used last.
      if (_lastFocus && _lastFocus->exists()) _lastFocus->setFocus();
      return 0;
    case pf::WM_DESTROY:
      _nameEdit.destroy();
      _callsignEdit.destroy();
      // Cleared so that a late focus message finds no field to turn to.
      _lastFocus = nullptr;
      return CBitmapPanel::windowProc(message, wParam, lParam);
    default: return CBitmapPanel::windowProc(message, wParam, lParam);
  }
}

// ---- the records -----------------------------------------------------------------------

CRecordsPage::CRecordsPage() : CBitmapPanel(menuPath("Bmp\\Log\\Records.bmp")) {}

// The leading digits choose the row and the last digit the column. Mission 213 belongs to series
// 21, so y is 143 and x is (3 - 1) * 36 + 118 = 190. An unlisted series returns false and leaves x
// and y alone.
bool CRecordsPage::stampPosition(int missionId, int* x, int* y) {
  static constexpr std::pair<int, int> kRows[] = {{31, 64},  {32, 79},  {11, 96},  {12, 111}, {13, 126},
                                                  {21, 143}, {22, 158}, {23, 173}, {40, 190}};
  const int series = missionId / 10;
  for (const auto& [s, row] : kRows)
    if (s == series) {
      *x = (missionId % 10 - 1) * 36 + 118;
      *y = row;
      return true;
    }
  return false;
}

int CRecordsPage::create(pf::Window* parent, int x, int y) {
  if (!CBitmapPanel::create(parent, x, y)) return 0;
  if (!_failed) _failed = loadMenuPicture("Bmp\\Log\\Failed.bmp");
  if (!_passed) _passed = loadMenuPicture("Bmp\\Log\\Passed.bmp");
  for (const PilotMissionRecord& r : pilotRecords().history()) {
    const bool passed = r.passedAttempts() > 0;
    // One passed attempt outweighs any failures, and a mission without attempts gets no stamp.
    if (!passed && r.failedAttempts() == 0) continue;
    int sx = 0, sy = 0;
    const Picture& stamp = passed ? _passed : _failed;
    if (stamp && stampPosition(static_cast<int>(r.missionId), &sx, &sy)) copyPicture(*_surface, sx, sy, *stamp);
  }
  return 1;
}

// ---- kills and losses ------------------------------------------------------------------

CTallyPage::CTallyPage(bool kills)
    : CBitmapPanel(menuPath(kills ? "Bmp\\Log\\Kills.bmp" : "Bmp\\Log\\Losses.bmp")), _kills(kills) {}

// A count of 3 adds "X3" to the category's name; a count of 1 shows the name alone.
std::string CTallyPage::label(int category, std::int64_t count) {
  std::string text = categoryName(category);
  if (count > 1) text.append("X").append(std::to_string(count));
  return text;
}

int CTallyPage::create(pf::Window* parent, int x, int y) {
  if (!CBitmapPanel::create(parent, x, y)) return 0;
  if (!_icons) _icons = loadMenuPicture(_kills ? "Bmp\\Log\\EnemyIc.bmp" : "Bmp\\Log\\KovIc.bmp");
  if (!_nameFont) _nameFont = installFont(menuPath("Fnt\\key.fnt"));
  if (!_sumFont) _sumFont = installFont(menuPath("Fnt\\hud.fnt"));
  render();
  return 1;
}

// Draws one icon for each category with a count, in the slots of its group, then the sums of the
// three groups. It needs the log screen as parent and a current pilot; otherwise the page stays
// without figures.
void CTallyPage::render() {
  _iconsDrawn = 0;
  CPilotLogScreen* screen = dynamic_cast<CPilotLogScreen*>(parent());
  if (!_surface || !screen || !screen->roster().current()) return;
  static constexpr std::pair<int, int> kAir[] = {{75, 14}, {165, 14}, {255, 14}, {120, 48}, {210, 48}};
  static constexpr std::pair<int, int> kGround[] = {{75, 88}, {165, 88}, {255, 88}, {120, 118}, {210, 118}};
  static constexpr std::pair<int, int> kStructure[] = {{75, 166}};
  const CPilotRecords& records = pilotRecords();
  const auto& table = _kills ? records.killsByCategory : records.lossesByCategory;
  std::array<int, 3> used{0, 0, 0};
  // The icon picture is a strip of six equally wide cells, of which cells 0, 1 and 5 are used
  // here.
  const int iconWidth = _icons ? _icons->width() / 6 : 0;
  for (int c = 0; c < kTargetCategories; ++c) {
    const TallyEntry& e = table[static_cast<std::size_t>(c)];
    if (e.count == 0 || e.group < 0 || e.group > 2) continue;
    const std::pair<int, int>* slots = e.group == 0 ? kAir : e.group == 1 ? kGround : kStructure;
    const int slotCount = e.group == 2 ? 1 : 5;
    int& n = used[static_cast<std::size_t>(e.group)];
    // A group has five slots, or one for group 2. Categories beyond that get no icon, but the sums
    // below come from the totals and do not depend on the slots.
    if (n >= slotCount) continue;
    const auto [sx, sy] = slots[n++];
    ++_iconsDrawn;
    const int icon = e.group == 0 ? 0 : e.group == 1 ? 1 : 5;
    if (_icons) {
      const pf::Rect area{icon * iconWidth, 0, (icon + 1) * iconWidth, _icons->height()};
      copyPicture(*_surface, sx, sy, *_icons, &area);
    }
    if (_nameFont) {
      const std::string text = label(c, e.count);
      const int ty = sy + (_icons ? _icons->height() : 0) + 1;
      // Centres the text under the icon: with a slot at 75, an icon 40 wide and a text 30 wide, it
      // starts at 75 + 20 - 15 = 80.
      _nameFont->drawText(*_surface, sx + iconWidth / 2 - _nameFont->textWidth(text) / 2, ty, text, kMenuGreen);
    }
  }
  if (!_sumFont) return;
  const PilotTotals& t = records.totals;
  const std::int64_t sums[3] = {_kills ? t.airKills : t.airLosses, _kills ? t.groundKills : t.groundLosses,
                                _kills ? t.structureKills : t.structureLosses};
  static constexpr int kRows[3] = {58, 128, 184};
  for (int g = 0; g < 3; ++g) {
    // A sum of 0 is left out unless the group shows an icon.
    if (sums[g] == 0 && used[static_cast<std::size_t>(g)] == 0) continue;
    const std::string text = _kills ? std::to_string(sums[g]) : std::string("-").append(std::to_string(sums[g]));
    // Sums end at x 378 whatever their length, and each is centred on its row's height.
    _sumFont->drawText(*_surface, 378 - _sumFont->textWidth(text), kRows[g] - _sumFont->cellHeight() / 2, text,
                       _kills ? kMenuGreen : kRed);
  }
}

// ---- the screen ------------------------------------------------------------------------

CPilotLogScreen::CPilotLogScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName),
      _font(createFittedFont(11, 400)),
      _roster(std::make_unique<CPilotRoster>(pilotRecords().folder(), this)),
      _dossier(this),
      _kills(true),
      _losses(false) {
  static const char* const kTabNames[4] = {"DossierB", "RecordsB", "KillsB", "LossesB"};
  for (int k = 0; k < 4; ++k) _tabs[static_cast<std::size_t>(k)] = loadMenuPicture(std::string("Bmp\\Log\\") + kTabNames[k] + ".bmp");
}

CPilotLogScreen::~CPilotLogScreen() {
  // The chooser's answer would reach the dossier after it went.
  CPictureChooser::close();
  // Leaves without checking, since nobody could answer a message box during destruction.
  leavePage(false);
  _roster->destroyWindow();
  // A roster whose window never opened is written all the same.
  _roster->onDestroy();
}

// Without a shell no box appears and the answer is 0.
int CPilotLogScreen::ask(int boxId, int type) {
  MenuShell* shell = UpLink<MenuShell>::get();
  return shell ? shell->askBox(boxId, type) : 0;
}

CBitmapPanel* CPilotLogScreen::pageWindow(int page) {
  switch (page) {
    case kDossier: return &_dossier;
    case kRecords: return &_records;
    case kKills: return &_kills;
    case kLosses: return &_losses;
    default: return nullptr;
  }
}

// A refused check leaves the page open and _page unchanged. Callers must not show another page
// then.
bool CPilotLogScreen::leavePage(bool validate) {
  if (validate && _page == kDossier && !_dossier.validate()) return false;
  if (CBitmapPanel* p = pageWindow(_page)) p->destroy();
  _page = kNone;
  return true;
}

void CPilotLogScreen::showPage(int page) {
  if (CBitmapPanel* shown = pageWindow(_page)) shown->destroy();
  // Set before the redraw below, because draw picks the tab picture by _page.
  _page = page;
  if (CBitmapPanel* p = pageWindow(page)) p->create(this, kPageX, kPageY);
  redraw();
}

void CPilotLogScreen::onShown() {
  // Login destroys the roster's window, so it may have to be made again when the screen is next
  // entered.
  if (!_roster->exists()) _roster->create(_menu, 19, 123);
  _roster->setFocus();
  showPage(kDossier);
}

void CPilotLogScreen::onTab(int x, int y) {
  static constexpr int kTabs[4][4] = {{26, 29, 142, 55}, {142, 29, 240, 55}, {240, 29, 311, 55}, {311, 29, 388, 55}};
  for (int k = 0; k < 4; ++k) {
    const int* r = kTabs[k];
    // A click on the tab already shown is passed over, without a sound or a check.
    if (k == _page || !pointInRect(x, y, r[0], r[1], r[2], r[3])) continue;
    if (SkinClickSounds* sounds = UpLink<SkinClickSounds>::get()) sounds->playClick(true);
    // The click has sounded by now, even if the dossier then refuses to be left.
    if (leavePage(true)) showPage(k);
    return;
  }
}

void CPilotLogScreen::draw(pf::Surface& target, int x, int y) {
  CMenuScreen::draw(target, x, y);
  // With no page open there is no tab picture for the index, so the test must come first.
  if (_page < kNone && _tabs[static_cast<std::size_t>(_page)])
    copyPicture(target, x + kTabX, y + kTabY, *_tabs[static_cast<std::size_t>(_page)]);
}

int CPilotLogScreen::onPaletteButton(int palette, int index) {
  if (_menu->isButton(palette, index, "Remove_Pilot")) {
    _roster->removePilot();
  } else if (_menu->isButton(palette, index, "New_Pilot")) {
    // The focus goes to the name only if a pilot was made and the dossier is the page on show.
    if (_roster->newPilot() && _dossier.nameEdit().exists()) _dossier.nameEdit().setFocus();
  } else if (_menu->isButton(palette, index, "Login")) {
    // A refused login returns 0 and keeps the roster's window; the other paths return 1, also for
    // a button not named here.
    if (!_roster->login()) return 0;
    _roster->destroyWindow();
  }
  return 1;
}

pf::LRESULT CPilotLogScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case CMenuWnd::kStateEnteredMessage: onShown(); return 0;
    case pf::WM_LBUTTONDOWN: onTab(mouseX(lParam), mouseY(lParam)); return 0;
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
