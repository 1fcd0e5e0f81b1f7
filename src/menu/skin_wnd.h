// The skinned control kit's common ground: every control is a child window that paints
// itself from pictures (bitmaps under the menu data root; a missing file is a null picture
// that draws nothing) and reports to its parent, or a notify window, with WM_COMMAND: the
// notification code in the high word of the first parameter, the control's handle as the
// second. The menu window composes the controls onto its picture with paintWindowTree.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform/window.h"

// The notification codes of the kit.
struct SkinNotify {
  static constexpr int kFocusGained = 11;
  static constexpr int kFocusLost = 12;  // also: a dropped list was dismissed
  static constexpr int kEnter = 13;      // also: a list item chosen
  static constexpr int kTab = 14;
  static constexpr int kEscape = 15;
  static constexpr int kSelectionChanged = 16;
  static constexpr int kPressed = 17;
  static constexpr int kReleased = 18;
  static constexpr int kClicked = 19;
};

// Window messages of the kit (user range).
struct SkinMessage {
  static constexpr unsigned kActivateFrame = 1354;  // wParam 1 activate, 0 deactivate
  static constexpr unsigned kTakeFocus = 1355;
};

// The menu's pixel layout, that of the display's back surface: every picture of the kit is
// held in it (16-bit 565 until the menu window says otherwise).
kov::platform::PixelFormat menuPixelFormat();
void setMenuPixelFormat(kov::platform::PixelFormat format);

using Picture = std::shared_ptr<kov::platform::Surface>;

// The menu data root that "Bmp\..." names are found under (set by the menu window).
void setMenuDataRoot(std::string root);
const std::string& menuDataRoot();
// "<root>\<relative>" resolved to a path of this machine.
std::string menuPath(std::string_view relative);
// The picture of "<root>\<relative>" in the menu's layout; null when it is missing or not a
// picture.
Picture loadMenuPicture(std::string_view relative);
// A picture of a file path.
Picture loadPictureFile(const std::string& path);
Picture makePicture(int width, int height);
// A copy of the top-left width x height pixels of a picture (clipped to it).
Picture cropPicture(const Picture& source, int width, int height);
Picture copyPicture(const Picture& source);

// Copies of picture areas with the raster operations the menu uses.
enum class RasterOp { Copy, And, Or };
void copyPicture(kov::platform::Surface& target, int x, int y, const kov::platform::Surface& source,
                 const kov::platform::Rect* sourceRect = nullptr, RasterOp op = RasterOp::Copy);

// The green of the menu's texts.
inline constexpr kov::platform::Rgb kMenuGreen{0, 255, 0};
inline constexpr kov::platform::Rgb kMenuDimGreen{0, 200, 0};

// A window the menu draws onto its picture (paintWindowTree).
class PaintedWindow {
 public:
  virtual ~PaintedWindow() = default;
  // Draws the window at (x, y) of the target (its client origin there).
  virtual void paint(kov::platform::Surface& target, int x, int y) = 0;
};

class SkinWnd : public kov::platform::Window, public PaintedWindow {
 public:
  void paint(kov::platform::Surface& /*target*/, int /*x*/, int /*y*/) override {}

  // The control's WM_COMMAND to its notify window (the parent when none is set).
  void notify(int code, int low = 0);
  void setNotifyWindow(kov::platform::Window* window) { _notifyWindow = window; }
  kov::platform::Window* notifyWindow() const;

  // Creates the window as a visible child with WS_CHILD | WS_VISIBLE (and extra styles).
  bool createChild(kov::platform::Window* parent, const kov::platform::Rect& rect, unsigned extraStyle = 0,
                   const std::string& className = "KovSkin");

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _notifyWindow = nullptr;
};

// Paints every visible painted window below root (root not included, nor the children of a
// hidden window) in window order, each at its place relative to root's client area at
// (x, y) of the target.
void paintWindowTree(kov::platform::Surface& target, kov::platform::Window& root, int x = 0, int y = 0);

// Mouse coordinates of a mouse message's second parameter (signed).
inline int mouseX(kov::platform::LPARAM lParam) {
  return kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam));
}
inline int mouseY(kov::platform::LPARAM lParam) {
  return kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam));
}
