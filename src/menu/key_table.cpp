/*
 * Expands a compact constant list into the table of key assignments and keeps one changeable copy
 * for the whole program. builtInKeyTable() fills an entry from each row, decides whether the key
 * page lists it and then hands out the default joystick buttons; defaultKeyTable() runs it once,
 * on the first call. An entry's position is its identity, since the key page stores indexes and
 * looks up action names by them, so moving a row changes which action it is taken for.
 */
#include "menu/key_table.h"

namespace {

// Scan codes of the keys the table names.
enum Key : std::uint16_t {
  // The digit keys have consecutive codes, so the rows write k1 + n: k1 + 7 is 0x09, the 8 key.
  kEsc = 0x01, k1 = 0x02, k9 = 0x0A, k0 = 0x0B, kMinus = 0x0C, kEquals = 0x0D, kBack = 0x0E, kTab = 0x0F,
  kQ = 0x10, kW = 0x11, kE = 0x12, kR = 0x13, kT = 0x14, kU = 0x16, kI = 0x17, kO = 0x18, kP = 0x19,
  kLBracket = 0x1A, kRBracket = 0x1B, kEnter = 0x1C, kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kG = 0x22,
  kH = 0x23, kJ = 0x24, kL = 0x26, kGrave = 0x29, kBackslash = 0x2B, kZ = 0x2C, kX = 0x2D, kC = 0x2E,
  // F1 to F10 are consecutive too, so kF1 + 9 is 0x44, F10. The run ends there, which is why F11
  // and F12 have names of their own.
  kB = 0x30, kN = 0x31, kM = 0x32, kComma = 0x33, kPeriod = 0x34, kSpace = 0x39, kF1 = 0x3B,
  kKp7 = 0x47, kKp8 = 0x48, kKp9 = 0x49, kKpMinus = 0x4A, kKp4 = 0x4B, kKp5 = 0x4C, kKp6 = 0x4D,
  kKpPlus = 0x4E, kKp1 = 0x4F, kKp2 = 0x50, kKp3 = 0x51, kKp0 = 0x52, kKpPeriod = 0x53, kF11 = 0x57,
  // The arrows are the numpad codes plus 0x80, as 0xC8 is to 0x48 for up. The two stay separate
  // keys, so the page can hide Shift with Up and still list Shift with numpad 8.
  kF12 = 0x58, kPrintScreen = 0xB7, kUp = 0xC8, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0,
  kInsert = 0xD2, kDelete = 0xD3,
};

constexpr std::uint8_t kNo = KeyModifier::kNone;
constexpr std::uint8_t kCtrl = KeyModifier::kCtrl;
constexpr std::uint8_t kShift = KeyModifier::kShift;
constexpr std::uint8_t kAlt = KeyModifier::kAlt;

// One line of the list below; p0 and p1 become the press data, r0 and r1 the release data. The
// numpad 1 row gives code 22 with 225 and 1 on a press, and code 22 with -1 and -1 on a release. A
// release code of 0 means that letting go does nothing.
struct Row {
  std::uint16_t key;
  std::uint8_t modifier;
  std::int32_t press, p0, p1;
  std::int32_t release, r0, r1;
};

// In table order: key, modifier, press code and data, release code and data.
constexpr Row kRows[kKeyTableSize] = {
    {kEsc, kNo, 122, 0, 0, 0, 0, 0},
    {kQ, kCtrl, 134, 3, 0, 0, 0, 0},
    {kP, kCtrl, 132, 0, 0, 0, 0, 0},
    {kO, kCtrl, 133, 0, 0, 0, 0, 0},
    {kM, kCtrl, 135, 0, 0, 0, 0, 0},
    {kC, kNo, 119, 0, 0, 0, 0, 0},
    {kC, kCtrl, 120, 0, 0, 0, 0, 0},
    {k1 + 0, kNo, 9, 0, 0, 0, 0, 0},
    {k1 + 1, kNo, 9, 10, 0, 0, 0, 0},
    {k1 + 2, kNo, 9, 19, 0, 0, 0, 0},
    {k1 + 3, kNo, 9, 38, 0, 0, 0, 0},
    {k1 + 4, kNo, 9, 56, 0, 0, 0, 0},
    {k1 + 5, kNo, 9, 74, 0, 0, 0, 0},
    {k1 + 6, kNo, 9, 78, 0, 0, 0, 0},
    {k1 + 7, kNo, 9, 100, 0, 0, 0, 0},
    {k9, kNo, 6, 0, 0, 0, 0, 0},
    {k0, kNo, 5, 0, 0, 0, 0, 0},
    {kE, kNo, 18, 0, 0, 0, 0, 0},
    {kA, kNo, 16, 0, 0, 0, 0, 0},
    {kF, kNo, 12, 0, 0, 0, 0, 0},
    {kG, kNo, 14, 0, 0, 0, 0, 0},
    {kX, kNo, 73, 0, 0, 0, 0, 0},
    {kB, kNo, 17, 0, 0, 0, 0, 0},
    {kB, kShift, 19, 0, 0, 0, 0, 0},
    {kUp, kNo, 3, 0, 100, 3, 0, 0},
    {kDown, kNo, 3, 0, -100, 3, 0, 0},
    {kLeft, kNo, 2, -100, 0, 2, 0, 0},
    {kRight, kNo, 2, 100, 0, 2, 0, 0},
    {kKp1, kNo, 22, 225, 1, 22, -1, -1},
    {kKp2, kNo, 22, 180, 2, 22, -1, -2},
    {kKp3, kNo, 22, 135, 3, 22, -1, -3},
    {kKp4, kNo, 22, 270, 4, 22, -1, -4},
    {kKp5, kNo, 28, 1, 0, 0, 0, 0},
    {kKp6, kNo, 22, 90, 6, 22, -1, -6},
    {kKp7, kNo, 22, 315, 7, 22, -1, -7},
    {kKp8, kNo, 22, 0, 8, 22, -1, -8},
    {kKp9, kNo, 22, 45, 9, 22, -1, -9},
    {kKp0, kNo, 10, -100, 0, 10, 0, 0},
    {kKpPeriod, kNo, 10, 100, 0, 10, 0, 0},
    {kW, kNo, 101, 0, 0, 0, 0, 0},
    {kW, kShift, 102, 0, 0, 0, 0, 0},
    {kI, kNo, 90, 6, 0, 0, 0, 0},
    {kD, kNo, 90, 4, 0, 0, 0, 0},
    {kJ, kNo, 70, 0, 0, 0, 0, 0},
    {kL, kNo, 106, 0, 0, 0, 0, 0},
    {kN, kNo, 98, 0, 0, 0, 0, 0},
    {kH, kNo, 123, 0, 0, 0, 0, 0},
    {kT, kCtrl, 107, 0, 0, 0, 0, 0},
    {kUp, kCtrl, 140, 0, 100, 140, 0, 0},
    {kLeft, kCtrl, 139, -100, 0, 139, 0, 0},
    {kRight, kCtrl, 139, 100, 0, 139, 0, 0},
    {kDown, kCtrl, 140, 0, -100, 140, 0, 0},
    {kZ, kNo, 31, 0, 0, 0, 0, 0},
    {kT, kNo, 90, 3, 0, 0, 0, 0},
    {kM, kNo, 99, 0, 0, 0, 0, 0},
    {kBack, kNo, 49, 0, 0, 0, 0, 0},
    {kQ, kNo, 36, 0, 0, 0, 0, 0},
    {kR, kNo, 43, 0, 0, 0, 0, 0},
    {kEnter, kNo, 38, 0, 0, 0, 0, 0},
    {kEnter, kShift, 39, 0, 0, 0, 0, 0},
    {kS, kNo, 44, 0, 0, 0, 0, 0},
    {kBackslash, kNo, 45, 0, 0, 46, 0, 0},
    {kPeriod, kNo, 33, 0, 0, 0, 0, 0},
    {kComma, kNo, 34, 0, 0, 0, 0, 0},
    {kTab, kNo, 66, 0, 0, 67, 0, 0},
    {kLBracket, kNo, 60, 0, 0, 0, 0, 0},
    {kRBracket, kNo, 62, 0, 0, 0, 0, 0},
    {kLBracket, kShift, 60, 0, 0, 0, 0, 0},
    {kRBracket, kShift, 62, 0, 0, 0, 0, 0},
    {kSpace, kNo, 64, 0, 0, 65, 0, 0},
    {kInsert, kNo, 68, 0, 0, 0, 0, 0},
    {kDelete, kNo, 69, 0, 0, 0, 0, 0},
    {kC, kShift, 72, 0, 0, 0, 0, 0},
    {kF1 + 0, kNo, 28, 1, 0, 0, 0, 0},
    {kF1 + 1, kNo, 22, 180, 0, 22, -1, 0},
    {kF1 + 2, kNo, 28, 22, 0, 0, 0, 0},
    {kF1 + 2, kShift, 103, 0, 0, 0, 0, 0},
    {kF1 + 3, kNo, 28, 9, 0, 0, 0, 0},
    {kF1 + 4, kNo, 28, 23, 0, 0, 0, 0},
    {kF1 + 5, kNo, 28, 24, 0, 0, 0, 0},
    {kF1 + 6, kNo, 28, 25, 0, 0, 0, 0},
    {kF1 + 7, kNo, 28, 26, 0, 0, 0, 0},
    {kF1 + 8, kNo, 28, 19, 0, 0, 0, 0},
    {kF1 + 9, kNo, 28, 6, 0, 0, 0, 0},
    {kF11, kNo, 28, 27, 0, 0, 0, 0},
    {kF12, kNo, 124, 0, 0, 0, 0, 0},
    {kKp8, kShift, 26, 1, 0, 26, 0, 0},
    {kKp2, kShift, 27, -1, 0, 27, 0, 0},
    {kKp4, kShift, 24, -1, 0, 24, 0, 0},
    {kKp6, kShift, 23, 1, 0, 23, 0, 0},
    {kUp, kShift, 26, 1, 0, 26, 0, 0},
    {kDown, kShift, 27, -1, 0, 27, 0, 0},
    {kRight, kShift, 23, 1, 0, 23, 0, 0},
    {kLeft, kShift, 24, -1, 0, 24, 0, 0},
    {kKpMinus, kNo, 21, -1, 0, 21, 0, 0},
    {kKpPlus, kNo, 20, -1, 0, 20, 0, 0},
    {kMinus, kNo, 21, -1, 0, 21, 0, 0},
    {kEquals, kNo, 20, -1, 0, 20, 0, 0},
    {kW, kAlt, 108, 4, 0, 0, 0, 0},
    {kE, kAlt, 108, 3, 0, 0, 0, 0},
    {kT, kAlt, 108, 5, 0, 0, 0, 0},
    {kP, kAlt, 108, 1, 0, 0, 0, 0},
    {kC, kAlt, 108, 6, 0, 0, 0, 0},
    {kB, kAlt, 108, 2, 0, 0, 0, 0},
    {kGrave, kNo, 137, 0, 0, 0, 0, 0},
    {kGrave, kAlt, 137, 1, 0, 0, 0, 0},
    {kGrave, kShift, 137, 2, 0, 0, 0, 0},
    {kGrave, kCtrl, 137, 3, 0, 0, 0, 0},
    {kW, kCtrl, 110, 26, 0, 0, 0, 0},
    {kD, kShift, 110, 28, 0, 0, 0, 0},
    {kEnter, kCtrl, 51, 0, 0, 0, 0, 0},
    {kS, kShift, 110, 27, 0, 0, 0, 0},
    {kR, kShift, 110, 4, 0, 0, 0, 0},
    {kU, kNo, 90, 7, 0, 0, 0, 0},
    {kT, kShift, 110, 25, 0, 0, 0, 0},
    {kF, kShift, 110, 12, 0, 0, 0, 0},
    {kPrintScreen, kNo, 136, 0, 0, 0, 0, 0},
};

// The entries the front end's key page does not show: the throttle steps 9 and 0, the
// keyboard stick and rudder, the second two-axis control, the camera arrows and the last
// nine (cheats and service keys).
bool hiddenFromKeyPage(std::size_t index, const Row& row) {
  // Goes by position, whatever the key: entries 108 to 116. Rows added at the end would push
  // earlier ones out of this range and onto the page.
  if (index >= kKeyTableSize - 9) return true;
  // These four keys are hidden only without a modifier; with one they would be listed.
  if (row.key == k9 || row.key == k0 || row.key == kKp0 || row.key == kKpPeriod) return row.modifier == kNo;
  const bool arrow = row.key == kUp || row.key == kDown || row.key == kLeft || row.key == kRight;
  // An arrow with Alt would be listed, but no row has one. Twelve arrow rows are hidden here,
  // which with the four keys and the last nine makes 25 and leaves 92 on the page.
  return arrow && (row.modifier == kNo || row.modifier == kCtrl || row.modifier == kShift);
}

}  // namespace

// Left and right keys share a mask. assignKey() also relies on the 0 for other codes to tell an
// ordinary key from a modifier.
std::uint8_t modifierOfScanCode(int scanCode) {
  switch (scanCode) {
    case 29:
    case 157: return KeyModifier::kCtrl;
    case 42:
    case 54: return KeyModifier::kShift;
    case 56:
    case 184: return KeyModifier::kAlt;
    case 219:
    case 220: return KeyModifier::kWindows;
    default: return KeyModifier::kNone;
  }
}

KeyTable builtInKeyTable() {
  // The braces apply the defaults of KeyAssignment. The rows carry no button, so this is where
  // joystickButton gets its -1.
  KeyTable table{};
  for (std::size_t i = 0; i < kKeyTableSize; ++i) {
    const Row& r = kRows[i];
    KeyAssignment& a = table[i];
    a.pressCode = r.press;
    a.pressData[0] = r.p0;
    a.pressData[1] = r.p1;
    a.releaseCode = r.release;
    a.releaseData[0] = r.r0;
    a.releaseData[1] = r.r1;
    a.scanCode = r.key;
    a.modifier = r.modifier;
    // Decided from the shipped row, so giving the action another key later does not change whether
    // it is listed.
    a.keyPageFlag = hiddenFromKeyPage(i, r) ? 0 : 1;
  }
  // The default buttons: 0 Tab, 1 Space (fire), 2 Enter (next radar target), 3 Delete.
  for (std::size_t i = 0; i < kKeyTableSize; ++i) {
    // Enter also has rows with Shift and with Ctrl; without this test all three would get button
    // 2.
    if (table[i].modifier != kNo) continue;
    switch (table[i].scanCode) {
      case kTab: table[i].joystickButton = 0; break;
      case kSpace: table[i].joystickButton = 1; break;
      case kEnter: table[i].joystickButton = 2; break;
      case kDelete: table[i].joystickButton = 3; break;
      default: break;
    }
  }
  return table;
}

// Returns the one shared table, not a copy: a write through the reference is seen by later callers
// and by the key page when it restores the defaults. builtInKeyTable() gives a fresh table without
// such changes.
KeyTable& defaultKeyTable() {
  static KeyTable table = builtInKeyTable();
  return table;
}
