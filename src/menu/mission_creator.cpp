/*
 * Runs the mission creator screen, where list boxes and text boxes edit one shared custom mission
 * record. The boxes are built when the menu reports that the state was entered, then filled and
 * set from the record. A later choice goes straight into the record, while typed text is stored on
 * Enter or Tab, before saving and before flying. In a network game the host relays its choices to
 * the other machines, whose screens apply them and are otherwise disabled. Flying checks the
 * record first, then either launches the mission or, for a host, just sets the mission id.
 */
#include "menu/mission_creator.h"

#include <algorithm>
#include <filesystem>

#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/picture_chooser.h"
#include "kernel/uplink.h"
#include "net/multiplayer_session.h"
#include "platform/notice.h"

namespace pf = kov::platform;

namespace {

// One list box: its place on the screen and the number of rows handed to the list. The code ties
// everything together: it picks the slot in _combos, the texts from choicesOf, the record's field
// and the number sent in a remote change.
struct ControlPlace {
  int code;
  int x, y, width, height;
  int rows;
};

// The choice boxes at their places on the screen.
constexpr ControlPlace kControls[] = {
    {101, 63, 95, 27, 19, 3},   {102, 63, 125, 27, 19, 3},   {103, 289, 95, 27, 19, 3},  {104, 289, 125, 27, 19, 3},
    {107, 103, 95, 42, 19, 9},  {108, 103, 125, 42, 19, 16}, {109, 329, 95, 42, 19, 16}, {110, 329, 125, 42, 19, 16},
    {113, 158, 95, 55, 19, 4},  {114, 158, 125, 55, 19, 4},  {115, 384, 95, 55, 19, 2},  {116, 384, 125, 55, 19, 2},
    {119, 6, 224, 71, 19, 3},   {120, 91, 224, 52, 19, 4},   {121, 158, 224, 52, 19, 4}, {122, 232, 224, 101, 19, 5},
    {123, 346, 224, 40, 19, 4}, {124, 399, 224, 40, 19, 4},  {125, 6, 313, 92, 19, 3},   {126, 118, 313, 92, 19, 2},
    {127, 232, 313, 61, 19, 5}, {128, 306, 313, 61, 19, 3},  {129, 379, 313, 61, 19, 2},
};

// The position of a name is the value stored in the record, so 3 means "F-4X"; reordering the
// names would change what existing records mean. The aircraft boxes show the first
// choicesOfCode(code) names, so that count must not exceed the 16 entries here.
constexpr const char* kTypes[] = {"F-15", "F-16", "F-4 E", "F-4X", "Lynx", "Kestrel", "Mirage", "MiG-23",
                                  "MiG-29", "A-4 N", "MiG-17", "MiG-21", "MiG-25", "Su-22", "Su-24", "Tu-22"};

// Gives the texts of one box in the order of their stored values; a code without a list gives an
// empty vector.
std::vector<std::string> choicesOf(int code) {
  const auto list = [](std::initializer_list<const char*> items) { return std::vector<std::string>(items.begin(), items.end()); };
  if (code >= 101 && code <= 104) return list({"0", "1", "2"});
  if (code >= 107 && code <= 110)
    return std::vector<std::string>(std::begin(kTypes), std::begin(kTypes) + CCustomMission::choicesOfCode(code));
  if (code == 113 || code == 114) return list({"Aggressors", "Defenders", "Bombers", "Kamikaze"});
  if (code == 115 || code == 116) return list({"Aggressors", "Defenders"});
  switch (code) {
    case 119: return list({"Alder", "Birch", "Cedar"});
    case 120: return list({"Noon", "Dawn", "Sunset", "Night"});
    case 121: return list({"Runway", "5000ft", "10000ft", "15000ft"});
    case 122: return list({"No Target", "Bunker", "Armored Column", "Radar Station", "Terrorists Camp"});
    case 123: case 124: return list({"0", "1", "2", "3"});
    case 125: return list({"Guns Only", "Multipurpose", "Air To Air"});
    case 126: return list({"By Kills", "By Target"});
    case 127: return list({"No Revive", "1 Time", "2 Times", "3 Times", "Unlimited"});
    case 128: return list({"0 Seconds", "10 Seconds", "20 Seconds"});
    case 129: return list({"Reload", "Current"});
    default: return {};
  }
}

// Codes 127 to 129 get a box only in a network game; otherwise their slots stay null, which
// comboOfCode passes on to its callers.
bool sessionOnly(int code) { return code >= 127; }

// A copy of the screen's background under a control, which the control draws on.
Picture backgroundUnder(const Picture& background, int x, int y, int width, int height) {
  // The picture is at least 1 x 1 even if a control's size comes out as zero or less.
  Picture p = makePicture(std::max(1, width), std::max(1, height));
  if (p && background) {
    const kov::platform::Rect area{x, y, x + width, y + height};
    copyPicture(*p, 0, 0, *background, &area);
  }
  return p;
}

// Null when no shell is installed, so callers test it. Without one, networked() and hosting() are
// both false and the screen acts as for a single player.
MenuShell* shell() { return UpLink<MenuShell>::get(); }

}  // namespace

CMissionCreatorScreen::CMissionCreatorScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                             const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  setBackground(menuPath(networked() ? "Bmp\\MC\\MPBack.bmp" : "Bmp\\MC\\SPBack.bmp"));
  _font = createFittedFont(9, 400);
  if (networked() && !hosting() && _menu)
    for (const char* name : {"Random", "Load", "Save", "Fly"}) _menu->setButtonDisabled(name, 1);
  // Entering the creator starts from an empty record.
  customMission().reset();
}

CMissionCreatorScreen::~CMissionCreatorScreen() {
  for (auto& combo : _combos)
    if (combo) combo->destroy();
  _name.destroy();
  _description.destroy();
}

bool CMissionCreatorScreen::networked() const { return shell() && shell()->networked(); }
bool CMissionCreatorScreen::hosting() const { return shell() && shell()->hosting(); }

// Gives 0 without a shell. That matches none of the answers, so a question that could not be shown
// counts as not confirmed.
int CMissionCreatorScreen::showBox(int box, int type) const {
  MenuShell* s = shell();
  return s ? s->askBox(box, type) : 0;
}

// The range check keeps the index inside _combos. Codes in the range that have no box also give
// null.
CSkinComboBox* CMissionCreatorScreen::comboOfCode(int code) {
  if (code < kFirstCode || code > kLastCode) return nullptr;
  return _combos[static_cast<std::size_t>(code - kFirstCode)].get();
}

// Builds the controls once; a second entry message changes nothing. The boxes must exist before
// fillLists and showRecord run, because both skip a missing box.
void CMissionCreatorScreen::onShown() {
  if (_shown) return;
  _shown = true;
  const bool net = networked();
  _name.create(this, 126, 14, backgroundUnder(_background, 126, 14, 314, 13), _font, 64, "");
  if (!net) {
    // The first line starts further right and is shorter, yet all four end at the same edge: 54 +
    // 162 and 8 + 208 are both 216.
    static constexpr CSkinEdit::Origin kOrigins[] = {{54, 20}, {8, 40}, {8, 60}, {8, 80}};
    static constexpr int kWidths[] = {162, 208, 208, 208};
    _description.create(this, 227, 251, backgroundUnder(_background, 227, 251, 227, 105), _font, -1, "", 4, kOrigins,
                        kWidths);
  }
  const std::string rowImage = menuPath("Bmp\\MC\\listBack.bmp"), selectedImage = menuPath("Bmp\\MC\\listHi.bmp");
  for (const ControlPlace& c : kControls) {
    if (sessionOnly(c.code) && !net) continue;
    auto combo = (c.code >= 108 && c.code <= 110) ? std::unique_ptr<CSkinComboBox>(new CSkinGridComboBox())
                                                  : std::make_unique<CSkinComboBox>();
    Picture frame = loadMenuPicture("Bmp\\MC\\combBack.bmp");
    // Without the frame image the box gets a blank picture of its own size.
    if (!frame) frame = makePicture(c.width, c.height);
    combo->create(this, c.x, c.y, _font, frame, backgroundUnder(_background, c.x, c.y, c.width - 12, c.height),
                  "Bmp\\MC\\but", rowImage, c.rows, selectedImage);
    _combos[static_cast<std::size_t>(c.code - kFirstCode)] = std::move(combo);
  }
  fillLists();
  showRecord();
  if (net && !hosting()) enable(false);
  _name.setFocus();
}

void CMissionCreatorScreen::fillLists() {
  for (int code = kFirstCode; code <= kLastCode; ++code)
    if (CSkinComboBox* combo = comboOfCode(code)) {
      // The list keeps the texts' addresses: the screen holds the texts.
      std::vector<std::string>& texts = _choiceTexts[static_cast<std::size_t>(code - kFirstCode)];
      // The vector is complete before the first addItem and must not change while the list is in
      // use, or the addresses the list holds would dangle.
      texts = choicesOf(code);
      for (const std::string& text : texts) combo->addItem(text.c_str());
    }
}

// Copies the record into the boxes. _showing is set meanwhile so that windowProc does not take
// these selections for the player's and store or relay them. Text typed but not yet stored is
// overwritten.
void CMissionCreatorScreen::showRecord() {
  CCustomMission& record = customMission();
  _showing = true;
  for (int code = kFirstCode; code <= kLastCode; ++code)
    if (CSkinComboBox* combo = comboOfCode(code); combo && record.fieldOfCode(code))
      combo->selectItem(*record.fieldOfCode(code));
  _name.setText(record.nameText());
  if (!networked()) _description.setText(record.descriptionText());
  _showing = false;
  redraw();
}

void CMissionCreatorScreen::storeTexts() {
  customMission().setName(_name.getText());
  if (!networked()) customMission().setDescription(_description.getText());
}

void CMissionCreatorScreen::onChoice(int code, int value) {
  CCustomMission& record = customMission();
  std::int32_t* field = record.fieldOfCode(code);
  // A negative value means no selection and leaves the record as it was.
  if (!field || value < 0) return;
  if (code == 119) record.setAirfield(value);
  else *field = value;
  if (networked() && hosting())
    if (MenuShell* s = shell())
      s->relayWindowMessage(kRemoteChangeMessage, static_cast<pf::WPARAM>(code) + 65536u * static_cast<pf::WPARAM>(value), 0);
}

// Applies a choice received from another machine. The value is checked against the number of
// choices before it is stored, and _showing keeps the selection from coming back through onChoice.
void CMissionCreatorScreen::onRemoteChange(int code, int value) {
  CCustomMission& record = customMission();
  std::int32_t* field = record.fieldOfCode(code);
  if (!field) return;
  // The host writes only its boxes' choices.
  if (value >= CCustomMission::choicesOfCode(code)) return;
  if (code == 119) record.setAirfield(value);
  else *field = value;
  if (CSkinComboBox* combo = comboOfCode(code)) {
    _showing = true;
    combo->selectItem(value);
    _showing = false;
  }
  redraw();
}

void CMissionCreatorScreen::randomize() {
  customMission().randomize(networked());
  showRecord();
  _name.setFocus();
}

// Gives 1 only when the file was written. A refused name, or an existing file that the player does
// not agree to replace, gives 0.
int CMissionCreatorScreen::saveMission() {
  storeTexts();
  const std::string name = customMission().nameText();
  // The name becomes a file of the MCR folder: a plain name only.
  if (!isPlainFileName(name)) {
    showBox(49, MenuShell::kOkBox);
    return 0;
  }
  const std::filesystem::path folder = customMissionFolder();
  std::error_code ec;
  // An error here is not reported at once; if the folder is still missing, the write below fails
  // and the result is 0.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / name;
  if (std::filesystem::exists(file, ec) && showBox(46, MenuShell::kYesNoBox) != MenuShell::kYes) return 0;
  return writeCustomMissionFile(file, customMission()) ? 1 : 0;
}

void CMissionCreatorScreen::loadMission() {
  CPictureChooser::open(this, customMissionFolder(), [this](const std::string& path) { loadMissionFile(path); },
                        CPictureChooser::Files::kAny);
}

// A file that cannot be opened leaves the screen unchanged and gives false. A short file is
// reported, but the record is still shown and the result is true.
bool CMissionCreatorScreen::loadMissionFile(const std::filesystem::path& file) {
  const MissionFileRead read = readCustomMissionFile(file, customMission());
  if (read == MissionFileRead::kNotOpened) return false;
  if (read == MissionFileRead::kShortFile) {
    pf::userNotice("Bad misison file");
  }
  showRecord();
  _name.setFocus();
  return true;
}

// Besides answering, this sets the session's side limits from the record's seats when hosting.
// With 4 blue and 3 red seats, 7 players pass and 8 do not.
bool CMissionCreatorScreen::hasEnoughAircraft() const {
  const CCustomMission& record = customMission();
  if (!networked()) return record.hasEnoughAircraftAlone();
  if (!hosting() || !multiplayerSessionPtr) return false;
  const int blue = record.blueSeats(), red = record.redSeats();
  multiplayerSessionPtr->setBlueLimit(blue);
  multiplayerSessionPtr->setRedLimit(red);
  return multiplayerSessionPtr->playerCount() <= blue + red;
}

// The texts are stored first so that the mission starts with what is on the screen. The checks
// then run in turn and the first failure gives 0, with a box except on a client.
int CMissionCreatorScreen::fly() {
  storeTexts();
  const bool net = networked(), host = hosting();
  const bool client = net && !host;
  const CCustomMission& record = customMission();
  if (!hasEnoughAircraft()) {
    if (!client) showBox(net ? 45 : 44, MenuShell::kOkBox);
    return 0;
  }
  if (!record.hasTargetWhenNeeded()) {
    if (!client) showBox(47, MenuShell::kOkBox);
    return 0;
  }
  if (!record.hasBothSidesWhenNeeded()) {
    if (!client) showBox(48, MenuShell::kOkBox);
    return 0;
  }
  if (client) return 1;
  // The host only sets the mission id here; this function does not launch the mission for it.
  if (host) {
    gameSettings().missionId = 531;
    return 1;
  }
  // The id must be set before launchMission, which takes the mission to load from the game
  // settings.
  gameSettings().missionId = 666;
  return _menu && _menu->launchMission() ? 1 : 0;
}

int CMissionCreatorScreen::onPaletteButton(int palette, int index) {
  if (!_menu) return 1;
  if (_menu->isButton(palette, index, "Random")) randomize();
  else if (_menu->isButton(palette, index, "Load")) loadMission();
  else if (_menu->isButton(palette, index, "Save")) saveMission();
  else if (_menu->isButton(palette, index, "Fly")) return networked() && !hosting() ? 0 : fly();
  return 1;
}

pf::LRESULT CMissionCreatorScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case CMenuWnd::kStateEnteredMessage: onShown(); return 0;
    case kRemoteChangeMessage:
      onRemoteChange(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
      return 0;
    case pf::WM_COMMAND: {
      const int code = pf::hiWord(static_cast<std::uintptr_t>(wParam));
      // The low word is read as signed, so 0xFFFF arrives as -1 and onChoice ignores it instead of
      // storing 65535.
      const int low = static_cast<int>(static_cast<std::int16_t>(wParam & 0xFFFF));
      const auto from = static_cast<pf::WindowHandle>(lParam);
      if (from == _name.handle() && (code == SkinNotify::kEnter || code == SkinNotify::kTab)) {
        customMission().setName(_name.getText());
        if (!networked()) _description.setFocus();
        return 0;
      }
      if (from == _description.handle() && (code == SkinNotify::kEnter || code == SkinNotify::kTab)) {
        customMission().setDescription(_description.getText());
        _name.setFocus();
        return 0;
      }
      // The sender is known only by its window handle, so the boxes are searched for the one that
      // owns it.
      if (code == SkinNotify::kSelectionChanged && !_showing)
        for (int c = kFirstCode; c <= kLastCode; ++c)
          if (CSkinComboBox* combo = comboOfCode(c); combo && combo->handle() == from) {
            onChoice(c, low);
            return 0;
          }
      return CMenuScreen::windowProc(message, wParam, lParam);
    }
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
