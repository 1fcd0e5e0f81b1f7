/*
 * Draws the key page and turns key presses, joystick buttons and clicks into changes of the key
 * table. The page and its list point at one table given by the caller, so an edit counts at once,
 * with no copy to go back to. A press reaches the list's windowProc, which reads the whole
 * keyboard state; the key and modifier are packed into one word, checked against the other entries
 * and then written. The controls report to the page through WM_VSCROLL and WM_COMMAND, which keep
 * the bar and the list in step.
 */
#include "menu/key_assign_page.h"

#include <algorithm>

#include "kernel/uplink.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/preference_layout.h"

namespace pf = kov::platform;

namespace {

MenuShell* shell() { return UpLink<MenuShell>::get(); }

// The virtual keys of the arrows: they move the selection and are never assigned.
bool isArrowKey(pf::WPARAM key) { return key >= 37 && key <= 40; }

}  // namespace

const char* keyName(int code) {
  static const std::pair<int, const char*> kNames[] = {
      {1, "Esc"},         {2, "1"},          {3, "2"},           {4, "3"},          {5, "4"},
      {6, "5"},           {7, "6"},          {8, "7"},           {9, "8"},          {10, "9"},
      {11, "0"},          {12, "-"},         {13, "="},          {14, "Backspace"}, {15, "Tab"},
      {16, "Q"},          {17, "W"},         {18, "E"},          {19, "R"},         {20, "T"},
      {21, "Y"},          {22, "U"},         {23, "I"},          {24, "O"},         {25, "P"},
      {26, "["},          {27, "]"},         {28, "Return"},     {29, "LCtrl"},     {30, "A"},
      {31, "S"},          {32, "D"},         {33, "F"},          {34, "G"},         {35, "H"},
      {36, "J"},          {37, "K"},         {38, "L"},          {39, ";"},         {40, "'"},
      {41, "~"},          {42, "LShift"},    {43, "\\"},         {44, "Z"},         {45, "X"},
      {46, "C"},          {47, "V"},         {48, "B"},          {49, "N"},         {50, "M"},
      {51, ","},          {52, "."},         {53, "/"},          {54, "RShift"},    {55, "Numpad *"},
      {56, "LMenu"},      {57, "Space"},     {58, "CapsLock"},   {59, "F1"},        {60, "F2"},
      {61, "F3"},         {62, "F4"},        {63, "F5"},         {64, "F6"},        {65, "F7"},
      {66, "F8"},         {67, "F9"},        {68, "F10"},        {69, "NumLock"},   {70, "ScrollLock"},
      {71, "Numpad 7"},   {72, "Numpad 8"},  {73, "Numpad 9"},   {74, "Numpad -"},  {75, "Numpad 4"},
      {76, "Numpad 5"},   {77, "Numpad 6"},  {78, "Numpad +"},   {79, "Numpad 1"},  {80, "Numpad 2"},
      {81, "Numpad 3"},   {82, "Numpad 0"},  {83, "Decimal"},    {86, "Left \\"},   {87, "F11"},
      {88, "F12"},        {100, "F13"},      {101, "F14"},       {102, "F15"},      {112, "Kana"},
      {121, "Convert"},   {123, "No Convert"}, {125, "Yen"},     {141, "Numpad ="}, {144, "Circumflex"},
      {145, "At"},        {146, "Colon"},    {147, "Underline"}, {148, "Kanji"},    {149, "Stop"},
      {150, "Ax"},        {151, "Any Key"},  {156, "Enter"},     {157, "RCtrl"},    {179, "Numpad Comma"},
      {181, "Numpad /"},  {183, "SysRQ"},    {184, "RMenu"},     {199, "Home"},     {200, "Up"},
      {201, "PageUp"},    {203, "Left"},     {205, "Right"},     {207, "End"},      {208, "Down"},
      {209, "PageDown"},  {210, "Insert"},   {211, "Delete"},    {219, "LWinKey"},  {220, "RWinKey"},
      {221, "Apps"}};
  for (const auto& [c, name] : kNames)
    if (c == code) return name;
  // An empty string and not null, because keyText() builds a std::string from the result.
  return "";
}

// Packs the modifier above the scan code so that one comparison covers both: Ctrl with Q is 17 and
// 16, giving 0x110010. An entry without a key gives 0.
std::uint32_t keyWordOf(const KeyAssignment& e) {
  return static_cast<std::uint32_t>(e.modifier) << 16 | e.scanCode;
}

namespace {
// Undoes keyWordOf(). A word of 0 takes the key away and leaves the entry's joystick button and
// event codes alone.
void setKeyWord(KeyAssignment& e, std::uint32_t word) {
  e.scanCode = static_cast<std::uint16_t>(word & 0xFFFF);
  e.modifier = static_cast<std::uint8_t>((word >> 16) & 0xFF);
}
}  // namespace

std::string keyText(std::uint32_t word) {
  if (word == 0) return {};
  const std::uint32_t mask = (word >> 16) & 0xFF;
  // Each modifier mask has two bits, 17 being 0x11, and either one is enough. The first match
  // wins, so 0x110010 reads "Ctrl + Q".
  const char* prefix = (mask & 0x11) ? "Ctrl + " : (mask & 0x22) ? "Shift + " : (mask & 0x44) ? "Alt + " : (mask & 0x88) ? "Win + " : "";
  return prefix + std::string(keyName(static_cast<int>(word & 0xFFFF)));
}

std::string buttonText(std::int32_t button) {
  if (button < 0) return {};
  return "Button " + std::to_string((button & 0xFFFF) + 1);
}

// ---- the list --------------------------------------------------------------------------

CKeyBindingList::CKeyBindingList(KeyTable* table) : _table(table) { fillRows(); }

// Each item's value is its table index, which differs from the row number once hidden entries are
// skipped: in the shipped table entries 15 and 16 are hidden, so row 15 (from 0) holds entry 17.
void CKeyBindingList::fillRows() {
  clear();
  const KeyTable& defaults = defaultKeyTable();
  for (std::size_t i = 0; i < defaults.size(); ++i)
    if (defaults[i].keyPageFlag == 1) addItem(static_cast<Item>(i));
}

int CKeyBindingList::selectedEntry() const {
  return getSelection() >= 0 ? static_cast<int>(getItem(getSelection())) : -1;
}

// The table stays unchanged when no row is selected, when only modifier keys are down, or when the
// user will not take the key from another action.
bool CKeyBindingList::assignKey(const std::array<std::uint8_t, 256>& state) {
  const int selected = selectedEntry();
  if (selected < 0) return false;
  int scan = -1;
  // Takes the lowest ordinary scan code that is down. Modifiers are passed over, or Left Ctrl at
  // 29 would win over F at 33.
  for (int c = 0; c < 256 && scan < 0; ++c)
    if (state[static_cast<std::size_t>(c)] != 0 && !modifierOfScanCode(c)) scan = c;
  if (scan < 0) return false;
  const auto down = [&](int a, int b) { return state[static_cast<std::size_t>(a)] || state[static_cast<std::size_t>(b)]; };
  // Left and right keys count the same, and one modifier is kept, in this order. Shift with F
  // gives 34 and 33, so the word is 0x220021.
  const std::uint32_t modifier = down(29, 157)   ? KeyModifier::kCtrl
                                 : down(42, 54)  ? KeyModifier::kShift
                                 : down(56, 184) ? KeyModifier::kAlt
                                 : down(219, 220) ? KeyModifier::kWindows
                                                  : 0u;
  const std::uint32_t word = modifier << 16 | static_cast<std::uint32_t>(scan);
  KeyTable& table = *_table;
  // The search covers entries the page does not list, so a hidden action can be the one that gives
  // up its key. The selected entry is skipped: giving it its own key again asks nothing.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<int>(i) == selected || keyWordOf(table[i]) != word) continue;
    MenuShell* s = shell();
    const bool yes = s && s->askBox(36, MenuShell::kYesNoBox) == MenuShell::kYes;
    // The focus returns to the list on either answer, so that the next key press arrives here
    // again.
    if (exists()) setFocus();
    // Nothing is written before the answer, so a refusal, or having no shell to ask, leaves both
    // actions as they were.
    if (!yes) return false;
    setKeyWord(table[i], 0);
    break;
  }
  setKeyWord(table[static_cast<std::size_t>(selected)], word);
  redraw();
  return true;
}

bool CKeyBindingList::assignButton(bool pressed, int button) {
  const int selected = selectedEntry();
  if (!pressed || selected < 0 || button < 0) return false;
  KeyTable& table = *_table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // No button is stored as -1, whose low 16 bits are 65535; the sign test keeps such entries
    // from matching a real button number.
    if (static_cast<int>(i) == selected || (table[i].joystickButton & 0xFFFF) != button || table[i].joystickButton < 0)
      continue;
    MenuShell* s = shell();
    const bool yes = s && s->askBox(37, MenuShell::kYesNoBox) == MenuShell::kYes;
    if (exists()) setFocus();
    if (!yes) return false;
    table[i].joystickButton = -1;
    break;
  }
  table[static_cast<std::size_t>(selected)].joystickButton = button;
  redraw();
  if (exists()) setFocus();
  return true;
}

void CKeyBindingList::drawItem(Item item, pf::Surface& target, const pf::Rect& rect, bool selected) {
  const auto i = static_cast<std::size_t>(item);
  // The item is a table index, so it is checked against the table before use.
  if (i >= _table->size()) return;
  const KeyAssignment& e = (*_table)[i];
  MenuShell* s = shell();
  const std::string name = s ? s->keyActionName(static_cast<int>(i)) : std::string();
  const pf::Rgb dim{0, 180, 0};
  // The row picture first, then the three columns over it.
  drawText(nullptr, target, rect, selected, dim, 0, _font);
  const auto column = [&](const std::string& text, int l, int r, unsigned format) {
    const pf::Rect area{rect.left + l, rect.top + 1, rect.left + r, rect.top + 28};
    if (!_font || text.empty()) return;
    pf::DeviceContext dc(target);
    dc.selectFont(_font);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    dc.setTextColor(selected ? kMenuGreen : dim);
    pf::Rect r2 = area;
    dc.drawText(text, &r2, format | pf::DT_VCENTER | pf::DT_SINGLELINE);
  };
  column(name, 11, 181, pf::DT_LEFT);
  column(keyText(keyWordOf(e)), 187, 328, pf::DT_CENTER);
  column(buttonText(e.joystickButton), 331, 409, pf::DT_CENTER);
}

pf::LRESULT CKeyBindingList::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_KEYDOWN:
    case pf::WM_SYSKEYDOWN: {
      // With Alt held an arrow comes as WM_SYSKEYDOWN; it is passed on as WM_KEYDOWN so that it
      // still moves the selection.
      if (isArrowKey(wParam)) return CSkinListBox::windowProc(pf::WM_KEYDOWN, wParam, lParam);
      std::array<std::uint8_t, 256> state{};
      MenuShell* s = shell();
      // The virtual key in the message is not enough: the table holds scan codes and the modifier
      // is needed too, so the full state is read.
      if (s && s->keyboardState(&state)) assignKey(state);
      return 0;
    }
    case kJoystickButtonMessage:
      assignButton((wParam & 0x80) != 0, static_cast<int>(lParam));
      return 0;
    default: return CSkinListBox::windowProc(message, wParam, lParam);
  }
}

// ---- the page --------------------------------------------------------------------------

CKeyAssignPage::CKeyAssignPage(KeyTable* table) : _table(table), _list(table) {}

// The window must go while the list, the bar and the button still exist, because the WM_DESTROY
// branch of windowProc uses them.
CKeyAssignPage::~CKeyAssignPage() { hide(); }

int CKeyAssignPage::show(pf::Window* parent, const std::string& picturePath, int x, int y) {
  if (exists()) return 0;
  // The picture comes before the window because its size becomes the window's size.
  _background = loadPictureFile(picturePath);
  if (!_background) return 0;
  if (!createChild(parent, {x, y, x + _background->width(), y + _background->height()}, 0, "KovKeyPage")) return 0;
  _item = loadMenuPicture("Bmp\\Log\\Item.bmp");
  _hiItem = loadMenuPicture("Bmp\\Log\\HiItem.bmp");
  _thumb = loadMenuPicture("Bmp\\Pref\\sldCntrl.bmp");
  // Copies the piece of the background that a control will cover, to be handed to that control.
  // The result is empty when no picture can be made.
  const auto cut = [&](const prefs_layout::Box& b) {
    Picture p = makePicture(b.width(), b.height());
    const pf::Rect area{b.left, b.top, b.right, b.bottom};
    if (p) copyPicture(*p, 0, 0, *_background, &area);
    return p;
  };
  _listArea = cut(prefs_layout::kKeyList);
  _scrollArea = cut(prefs_layout::kKeyScroll);
  _defaults.create(this, prefs_layout::kDefaultsX, prefs_layout::kDefaultsY, "Bmp\\Pref\\DefBut");
  const prefs_layout::Box& sb = prefs_layout::kKeyScroll;
  _scroll.create(this, this, true, sb.left, sb.top, sb.right, sb.bottom, _scrollArea, _thumb, "Bmp\\Pref\\SlDownB",
                 "Bmp\\Pref\\SlUpB");
  _list.create(this, this, prefs_layout::kKeyList.left, prefs_layout::kKeyList.top, kVisibleRows, _listArea, _item,
               _hiItem, createFittedFont(11, 400));
  // The list object outlives its window, so each showing sets the selection and the scroll
  // position back to the top.
  _list.setSelection(0);
  _list.setTopIndex(0);
  // The largest top row still fills the page: the shipped table lists 92 actions, so the range is
  // 0 to 83. With nine rows or fewer it is 0.
  _scroll.setRange(0, std::max(_list.getCount() - kVisibleRows, 0), false);
  _scroll.setPos(0, true);
  _list.redraw();
  _list.setFocus();
  return 1;
}

int CKeyAssignPage::hide() {
  if (!exists()) return 0;
  destroy();
  return 1;
}

// Replaces the whole table without asking, hidden entries and joystick buttons included. The
// buttons are those the default table holds now, which key maps may have changed.
void CKeyAssignPage::restoreDefaults() {
  *_table = defaultKeyTable();
  _list.redraw();
}

void CKeyAssignPage::paint(pf::Surface& target, int x, int y) {
  if (_background) copyPicture(target, x, y, *_background);
}

pf::LRESULT CKeyAssignPage::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_SETFOCUS: _list.setFocus(); return 0;
    case pf::WM_VSCROLL: {
      const int code = static_cast<int>(wParam & 0xFFFF);
      int top = _list.getTopIndex();
      // A page step is nine rows and stops at the last full page: from row 80 of 92, 89 is cut to
      // 83. The thumb's position comes in the high word of wParam.
      if (code == CSkinScrollBar::kPageStart) top -= kVisibleRows;
      else if (code == CSkinScrollBar::kPageEnd) top = std::min(top + kVisibleRows, _list.getCount() - kVisibleRows);
      else if (code == CSkinScrollBar::kThumb) top = static_cast<int>((wParam >> 16) & 0xFFFF);
      // Lifts a negative row to 0, which a page step near the start gives, and so does a list
      // shorter than one page.
      _list.setTopIndex(std::max(top, 0));
      _scroll.setPos(_list.getTopIndex(), true);
      return 0;
    }
    case pf::WM_COMMAND: {
      const int code = pf::hiWord(static_cast<std::uintptr_t>(wParam));
      // The sender's handle tells the controls apart. Moving the selection can scroll the list, so
      // the bar is then set from the list's top row.
      const auto from = static_cast<pf::WindowHandle>(lParam);
      if (from == _defaults.handle() && code == SkinNotify::kClicked) restoreDefaults();
      else if (from == _list.handle() && code == SkinNotify::kSelectionChanged) _scroll.setPos(_list.getTopIndex(), true);
      return 0;
    }
    case pf::WM_DESTROY:
      _list.destroy();
      _scroll.destroy();
      _defaults.destroy();
      _background.reset();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
