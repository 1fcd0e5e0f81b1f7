/*
 * Walks a sorted list of entries filtered by side and category and shows the current one in a
 * single view. Construction loads and sorts the entries; entering the state fills the category
 * list, and a selection notice from it sets the category and searches from the first entry.
 * Palette buttons change the side, rows, position or view. Searches and newly made views go
 * through showEntry, which loads the entry's file into whichever view exists. The view pointer
 * that is set is the only record of the current view, so the others must be freed before one is
 * made.
 */
#include "menu/reference_screen.h"

#include <algorithm>
#include <cctype>

#include "kernel/uplink.h"
#include "menu/content_views.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/model_viewer.h"
#include "menu/skin_list_box.h"
#include "platform/file_io.h"
#include "platform/gdi.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace pf = kov::platform;

namespace {

constexpr std::size_t kRootLength = 260;

bool sameText(const std::string& a, const char* b) {
  // The sizes are compared first because std::equal reads as many characters from v as a has.
  const std::string_view v(b);
  return a.size() == v.size() && std::equal(a.begin(), a.end(), v.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

CReferenceScreen::CReferenceScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                   const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  const std::string ini = pf::resolvePath("brix.ini");
  _root = pf::profileString("MENU", "ReferencePath", "", ini, kRootLength);
  _objectsFolder = pf::profileString("RENDER", "3DObjectsDir", "", ini, kRootLength);
  loadDatabase();
  _listFont = createFittedFont(11, 400);
  _titleFont = createFittedFont(20, 400);
  // Taken while the background still has no title on it; drawTitle puts this strip back before
  // each new title.
  _titleStrip = cropPicture(_background, _width, kTitleHeight);
  // The title is drawn on the background, so it must not be a picture another screen holds.
  if (_background) _background = copyPicture(_background);
  _rowPicture = loadMenuPicture("Bmp\\Ref\\Item.bmp");
  _listPicture = loadMenuPicture("Bmp\\Ref\\List.bmp");
  _list = std::make_unique<CSkinTextList>();
  if (_menu) _list->create(_menu, this, 21, 184, 6, _listPicture, _rowPicture, nullptr, _listFont);
}

CReferenceScreen::~CReferenceScreen() {
  deleteViews();
  if (_list) _list->destroy();
}

void CReferenceScreen::loadDatabase() {
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Wait);
  const std::string path = _root.empty() ? pf::resolvePath("refers.ref") : pf::resolvePath(_root + "\\refers.ref");
  // An unreadable file leaves the entries empty, and the searches then find nothing.
  if (const auto bytes = pf::readFileBytes(path)) _entries = parseReferenceFile(*bytes);
  // _current and _titleShown are positions in this sorted order, so sorting has to come before any
  // entry is shown. Titles that differ only in case keep their order in the file.
  std::stable_sort(_entries.begin(), _entries.end(), referenceTitleLess);
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
}

int CReferenceScreen::categoryOfRow(const std::string& text) {
  // These texts must agree with the rows passed to fillList, because the category is found by text
  // and not by row number: row 1 is "Helicopters" in one list, "Other" in the next and "AG" in the
  // third.
  static constexpr std::pair<const char*, int> kRows[] = {
      {"Fighters", ReferenceEntry::kFighters}, {"Helicopters", ReferenceEntry::kHelicopters},
      {"Support", ReferenceEntry::kSupport},   {"Tanks", ReferenceEntry::kTanks},
      {"Other", ReferenceEntry::kOther},       {"AA", ReferenceEntry::kAirToAir},
      {"AG", ReferenceEntry::kAirToGround}};
  for (const auto& [name, category] : kRows)
    if (sameText(text, name)) return category;
  return -1;
}

CReferenceScreen::View CReferenceScreen::view() const {
  if (_description) return kDescription;
  if (_picture) return kPictures;
  if (_video) return kVideo;
  if (_model) return k3DView;
  return kNoView;
}

void CReferenceScreen::fillList(const std::vector<const char*>& rows) {
  if (!_list) return;
  _list->clear();
  for (const char* row : rows) _list->addItem(row);
  _list->redraw();
  if (_list->exists()) _list->setFocus();
}

void CReferenceScreen::onShown() {
  if (_menu) {
    for (const char* name : {"Allies", "Aircraft", "Description"}) _menu->setButtonState(name, 1);
  }
  fillList({"Fighters", "Helicopters", "Support"});
  chooseView(kDescription);
  // The search that a selection notice starts reads _side through matches, so the side is set
  // before the selection.
  _side = 1;
  if (_list) _list->setSelection(0);
}

void CReferenceScreen::onListSelection(int row) {
  if (!_list) return;
  const char* text = reinterpret_cast<const char*>(_list->getItem(row));
  const int category = text ? categoryOfRow(text) : -1;
  // A text that is no category keeps the previous one, yet the search still restarts at the first
  // entry.
  if (category >= 0) _category = category;
  _current = 0;
  showNextFrom();
}

bool CReferenceScreen::matches(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= _entries.size()) return false;
  const ReferenceEntry& e = _entries[static_cast<std::size_t>(index)];
  // The two flags are independent: an entry with both set is listed for either side, one with
  // neither for no side.
  return e.category == _category && (_side == 1 ? e.ownForces != 0 : e.enemy != 0);
}

// The search includes _current itself, so a caller that wants the next entry steps first. With
// matches at 2 and 5, "Next" moves _current from 2 to 3, showEntry refuses 3 and 4, and 5 becomes
// current.
void CReferenceScreen::showNextFrom() {
  for (int i = std::max(_current, 0); i < static_cast<int>(_entries.size()); ++i)
    if (showEntry(i)) {
      _current = i;
      updateNextPrev();
      return;
    }
}

void CReferenceScreen::showPrevFrom() {
  // With no entries the start is -1 and the loop body does not run.
  for (int i = std::min(_current, static_cast<int>(_entries.size()) - 1); i >= 0; --i)
    if (showEntry(i)) {
      _current = i;
      updateNextPrev();
      return;
    }
}

void CReferenceScreen::updateNextPrev() {
  if (!_menu) return;
  bool after = false, before = false;
  // Each match other than the current one sets the flag of its own side. With matches at 2 and 5
  // and _current at 5, entry 2 sets before and entry 5 adds false to after, so "Prev" is enabled
  // and "Next" disabled.
  for (int i = 0; i < static_cast<int>(_entries.size()); ++i)
    if (matches(i)) (i < _current ? before : after) |= i != _current;
  _menu->setButtonDisabled("Next", after ? 0 : 1);
  _menu->setButtonDisabled("Prev", before ? 0 : 1);
}

std::string CReferenceScreen::entryFile(const ReferenceEntry& e, const char* suffix) const {
  // The name serves as both folder and file base: "tank" with "_0.rtf" gives tank\tank_0.rtf under
  // the root.
  const std::string folder = _root.empty() ? e.name : _root + "\\" + e.name;
  return pf::resolvePath(folder + "\\" + e.name + suffix);
}

bool CReferenceScreen::checkFile(const std::string& path) {
  if (fileExists(path)) return true;
  // Every failed attempt is recorded, so showing the same entry again can add the same path twice.
  _missing.push_back(path);
  if (MenuShell* s = UpLink<MenuShell>::get()) s->showNotice("Not exists", path);
  return false;
}

// The result says whether the entry matched, not whether its file was found. A missing file still
// returns true, so a search stops there with the title drawn instead of passing over the entry.
// The match test also guards the vector access below it.
bool CReferenceScreen::showEntry(int index) {
  if (!matches(index)) return false;
  const ReferenceEntry& e = _entries[static_cast<std::size_t>(index)];
  drawTitle(e);
  _titleShown = index;
  if (_description) {
    const std::string file = entryFile(e, "_0.rtf");
    if (checkFile(file)) _description->loadFile(file.c_str(), nullptr);
  } else if (_model) {
    const std::string file = _objectsFolder.empty() ? e.model : _objectsFolder + "\\" + e.model;
    if (checkFile(pf::resolvePath(file))) _model->setContent(file.c_str(), nullptr);
  } else if (_picture) {
    const std::string file = entryFile(e, "_0.bmp");
    if (checkFile(file)) _picture->setPicture(file.c_str());
  } else if (_video) {
    _video->stopAll();
    const std::string file = entryFile(e, "_0.avi");
    if (checkFile(file)) {
      AVIPlayRequest request;
      request.file = file;
      _video->play(request);
    } else {
      // A view that tried and failed is made again, empty.
      _video.reset();
      // Calls createView and not chooseView, because chooseView would find no view, make one and
      // call showEntry again, which would miss the same file and repeat without end.
      createView(kVideo);
    }
  }
  redraw();
  return true;
}

void CReferenceScreen::drawTitle(const ReferenceEntry& e) {
  if (!_background) return;
  // Wipes the previous title first; the text is drawn with a transparent background and would
  // otherwise lie over it.
  if (_titleStrip) copyPicture(*_background, 0, 0, *_titleStrip);
  if (!_titleFont) return;
  pf::DeviceContext dc(*_background);
  dc.selectFont(_titleFont);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor({255, 255, 255});
  pf::Rect r{0, 0, _width, kTitleHeight};
  dc.drawText(e.title, &r, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
}

pf::Rect CReferenceScreen::viewRect() const {
  const pf::Rect c = clientRect();
  return {c.left, c.top + kTitleHeight, c.right, c.bottom};
}

// Runs for WM_DESTROY and again in the destructor; the second run finds empty pointers and does
// nothing. Playback is stopped before the video view is freed.
void CReferenceScreen::deleteViews() {
  _description.reset();
  _picture.reset();
  if (_video) _video->stopAll();
  _video.reset();
  _model.reset();
}

// Makes an empty view and frees no other one; filling it is left to showEntry.
void CReferenceScreen::createView(View wanted) {
  const pf::Rect r = viewRect();
  switch (wanted) {
    case kDescription:
      _description = std::make_unique<CRichTextView>(this, this, r.left, r.top, r.right, r.bottom, nullptr, nullptr);
      break;
    case kPictures: _picture = std::make_unique<CPictureView>(this, this, r.left, r.top, r.right, r.bottom, nullptr); break;
    case kVideo: _video = std::make_unique<CVideoView>(this, this, r.left, r.top, r.right, r.bottom, nullptr); break;
    case k3DView: {
      MenuShell* s = UpLink<MenuShell>::get();
      _model = std::make_unique<CModelView>(this, this, r, s ? s->terrainFacade() : nullptr,
                                            _menu ? _menu->display() : nullptr, nullptr, nullptr, CModelView::kOrbit);
      break;
    }
    default: break;
  }
}

// After the other views are freed, view() can only return the wanted one or kNoView. An existing
// view is kept with its content; a new one is filled from the current entry, or stays empty if
// that entry does not match the filters.
void CReferenceScreen::chooseView(View wanted) {
  if (wanted != kDescription) _description.reset();
  if (wanted != kPictures) _picture.reset();
  if (wanted != kVideo) {
    if (_video) _video->stopAll();
    _video.reset();
  }
  if (wanted != k3DView) _model.reset();
  if (view() == wanted) return;
  createView(wanted);
  showEntry(_current);
}

int CReferenceScreen::onPaletteButton(int palette, int index) {
  if (!_menu) return 1;
  const auto is = [&](const char* name) { return _menu->isButton(palette, index, name); };
  const int n = static_cast<int>(_entries.size());
  if (is("Next")) {
    // With no entries n - 1 is -1, so the step is refused and _current stays at 0.
    if (_current < n - 1) {
      ++_current;
      showNextFrom();
    }
  } else if (is("Prev")) {
    if (_current > 0) {
      --_current;
      showPrevFrom();
    }
  } else if (is("Allies") || is("Enemy")) {
    _side = is("Allies") ? 1 : 0;
    // The old position means nothing under the other side's filter, so the search starts over.
    _current = 0;
    showNextFrom();
  } else if (is("Aircraft")) {
    fillList({"Fighters", "Helicopters", "Support"});
    if (_list) _list->setSelection(0);
  } else if (is("Vehicles")) {
    fillList({"Tanks", "Other"});
    if (_list) _list->setSelection(0);
  } else if (is("Weapons")) {
    fillList({"AA", "AG"});
    if (_list) _list->setSelection(0);
  } else if (is("Description")) {
    chooseView(kDescription);
  } else if (is("Pictures")) {
    chooseView(kPictures);
  } else if (is("Video")) {
    chooseView(kVideo);
  } else if (is("3DView")) {
    chooseView(k3DView);
  }
  return 1;
}

pf::LRESULT CReferenceScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case CMenuWnd::kStateEnteredMessage: onShown(); return 0;
    // Ends left clicks on the screen here, so the base class does not receive them.
    case pf::WM_LBUTTONDOWN: return 0;
    case pf::WM_COMMAND:
      // The list's notice carries its handle in lParam, the notice code in the high word of wParam
      // and the row in the low word.
      if (_list && static_cast<pf::WindowHandle>(lParam) == _list->handle() &&
          static_cast<int>((wParam >> 16) & 0xFFFF) == SkinNotify::kSelectionChanged) {
        onListSelection(static_cast<int>(wParam & 0xFFFF));
        return 0;
      }
      return CMenuScreen::windowProc(message, wParam, lParam);
    case pf::WM_DESTROY:
      // The views and the list were created with this screen as an argument, so they are taken
      // down before the base class handles its destruction.
      deleteViews();
      if (_list) _list->destroy();
      return CMenuScreen::windowProc(message, wParam, lParam);
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
