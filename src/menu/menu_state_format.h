// The records of a menu state file ("Dat\<state>.trx"): the screen and title names, the
// screen rectangle and the palettes with their buttons. The reader (menu/menu_state_file.h)
// fills them and the writer of kovdata (tools/menuwriters) writes them; both share the
// limits below.
#pragma once

#include <string>
#include <vector>

struct MenuStateLimits {
  static constexpr std::size_t kMaxNameLength = 31;   // screen, title and button names
  static constexpr std::size_t kMaxWordLength = 259;  // image names and palette kinds
  static constexpr int kMaxPalettes = 16;
  static constexpr int kMaxButtons = 64;        // per palette
  static constexpr int kMaxCoordinate = 32767;  // |x|, |y|, widths and heights
  static constexpr std::size_t kMaxFileSize = 65536;
};

// The button types of a palette entry.
enum class MenuButtonType { Push, Check, CheckGroup, Radio };

struct MenuButtonRecord {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  MenuButtonType type = MenuButtonType::Push;
  int group = 0;  // only for CheckGroup
};

struct MenuPaletteRecord {
  std::string kind;   // "left", "bottom1" or "bottom2"
  std::string image;  // "Bmp\Palettes\<image>_<0..3>.bmp"
  int x = 0;
  int y = 0;
  std::vector<MenuButtonRecord> buttons;
};

struct MenuStateRecord {
  std::string screen;  // "Bmp\Screens\<screen>.bmp"
  std::string title;   // "Bmp\Titles\<title>_<0..2>.bmp"
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::vector<MenuPaletteRecord> palettes;  // only the kinds the menu shows
};
