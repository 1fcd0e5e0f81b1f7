/*
 * Supplies what the menu controls share: pictures in one common pixel format, paths below a data
 * root, clipped copying, notifications, and the painting of a whole window tree into one surface.
 * The format and root are process-wide and should be set before pictures are made or loaded, since
 * copying between different formats draws nothing. paintWindowTree passes its clipping to
 * copyPicture through two globals, so it supports one paint at a time and is not meant to be
 * nested.
 */
#include "menu/skin_wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/bmp.h"
#include "platform/paths.h"

namespace {

// A local static is built on first use, so callers do not depend on the initialisation order of
// other files.
std::string& rootStorage() {
  static std::string root;
  return root;
}

kov::platform::PixelFormat& formatStorage() {
  static kov::platform::PixelFormat format = kov::platform::PixelFormat::RGB565;
  return format;
}

// While the window tree paints, what each window may cover of the tree's target: a child is
// clipped to its ancestors' client areas.
const kov::platform::Surface* g_clipTarget = nullptr;
// Holds target coordinates and has meaning only while g_clipTarget is set.
kov::platform::Rect g_clip{};

}  // namespace

kov::platform::PixelFormat menuPixelFormat() { return formatStorage(); }
void setMenuPixelFormat(kov::platform::PixelFormat format) { formatStorage() = format; }

void setMenuDataRoot(std::string root) { rootStorage() = std::move(root); }
const std::string& menuDataRoot() { return rootStorage(); }

std::string menuPath(std::string_view relative) {
  std::string path = rootStorage();
  // Both "gfx" and "\gfx" end up with a separator after the root. An empty root leaves the
  // relative path as given until resolvePath.
  if (!path.empty() && !relative.empty() && relative.front() != '\\') path += '\\';
  path += relative;
  return kov::platform::resolvePath(path);
}

Picture loadPictureFile(const std::string& path) {
  std::unique_ptr<kov::platform::Surface> surface = kov::platform::loadBmpSurface(path, menuPixelFormat());
  // A null surface from the loader becomes an empty Picture, which callers must test for.
  return Picture(std::move(surface));
}

Picture loadMenuPicture(std::string_view relative) { return loadPictureFile(menuPath(relative)); }

Picture makePicture(int width, int height) {
  // Callers get an empty picture for a width or height below 1 and have to check before drawing.
  if (width < 1 || height < 1) return nullptr;
  return std::make_shared<kov::platform::Surface>(width, height, menuPixelFormat());
}

Picture cropPicture(const Picture& source, int width, int height) {
  if (!source) return nullptr;
  // Keeps the top left part and does not enlarge: asking for 200 by 50 of a 120 by 80 source gives
  // 120 by 50.
  Picture out = makePicture(std::min(width, source->width()), std::min(height, source->height()));
  if (out) copyPicture(*out, 0, 0, *source);
  return out;
}

// Makes new pixels, where copying the Picture itself would share them; drawing on the result
// leaves the source as it was.
Picture copyPicture(const Picture& source) {
  return source ? cropPicture(source, source->width(), source->height()) : nullptr;
}

void copyPicture(kov::platform::Surface& target, int x, int y, const kov::platform::Surface& source,
                 const kov::platform::Rect* sourceRect, RasterOp op) {
  kov::platform::Rect src = sourceRect ? *sourceRect : source.bounds();
  // Clip the source rectangle to the source, then the destination to the target.
  if (src.left < 0) {
    // The destination moves along with the cut: a source starting at -5 is drawn from 0, 5 pixels
    // further right.
    x -= src.left;
    src.left = 0;
  }
  if (src.top < 0) {
    y -= src.top;
    src.top = 0;
  }
  src.right = std::min(src.right, source.width());
  src.bottom = std::min(src.bottom, source.height());
  kov::platform::Rect area = target.bounds();
  // The tree's clip applies to its own target alone, so a control drawing into its private surface
  // is not cut by it.
  if (&target == g_clipTarget) {
    area.left = std::max(area.left, g_clip.left);
    area.top = std::max(area.top, g_clip.top);
    area.right = std::min(area.right, g_clip.right);
    area.bottom = std::min(area.bottom, g_clip.bottom);
  }
  if (x < area.left) {
    // At x -10 with the area starting at 0, the first 10 source columns are skipped and drawing
    // starts at 0.
    src.left += area.left - x;
    x = area.left;
  }
  if (y < area.top) {
    src.top += area.top - y;
    y = area.top;
  }
  // With x 90, a right edge of 100 and a source of 0 to 40, 10 columns remain. A destination
  // wholly outside ends up empty and is dropped by the next test.
  src.right = std::min(src.right, src.left + area.right - x);
  src.bottom = std::min(src.bottom, src.top + area.bottom - y);
  if (src.empty() || source.format() != target.format()) return;
  if (op == RasterOp::Copy) {
    target.bltFast(x, y, source, &src);
    return;
  }
  const int bpp = kov::platform::bytesPerPixel(target.format());
  const int rowBytes = src.width() * bpp;
  for (int row = 0; row < src.height(); ++row) {
    kov::platform::LockedRect lock;
    // A failed lock ends the copy and leaves the rows already combined in place.
    if (target.lock(nullptr, &lock) != kov::platform::SurfaceResult::Ok) return;
    std::uint8_t* d = lock.bits + (y + row) * lock.pitch + x * bpp;
    const std::uint8_t* s = source.row(src.top + row) + src.left * bpp;
    // The operation works on bytes, so it does not depend on the pixel layout: And with 0xFF or Or
    // with 0 keeps the target's byte.
    for (int i = 0; i < rowBytes; ++i)
      d[i] = op == RasterOp::And ? static_cast<std::uint8_t>(d[i] & s[i]) : static_cast<std::uint8_t>(d[i] | s[i]);
    target.unlock();
  }
}

kov::platform::Window* SkinWnd::notifyWindow() const { return _notifyWindow ? _notifyWindow : parent(); }

void SkinWnd::notify(int code, int low) {
  kov::platform::Window* target = notifyWindow();
  if (!target || !target->exists()) return;
  // The code goes in the high word and low in the low word. A selection of -1 arrives as 0xFFFF,
  // so a receiver must read that word as signed to get -1 back.
  const auto wParam = static_cast<kov::platform::WPARAM>((static_cast<std::uint32_t>(code) & 0xFFFF) << 16 |
                                                         (static_cast<std::uint32_t>(low) & 0xFFFF));
  target->sendMessage(kov::platform::WM_COMMAND, wParam, static_cast<kov::platform::LPARAM>(handle()));
}

bool SkinWnd::createChild(kov::platform::Window* parent, const kov::platform::Rect& rect, unsigned extraStyle,
                          const std::string& className) {
  // The child and visible styles are also what paintWindowTree requires before it paints a window.
  return create(className, "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE | extraStyle, rect, parent);
}

kov::platform::LRESULT SkinWnd::windowProc(unsigned message, kov::platform::WPARAM wParam,
                                           kov::platform::LPARAM lParam) {
  switch (message) {
    // Background erasing is suppressed; the controls' pixels come from their paint methods.
    case kov::platform::WM_ERASEBKGND: return 0;
    case kov::platform::WM_SETCURSOR:
      kov::platform::windowSystem().setCursor(kov::platform::WindowSystem::Cursor::Arrow);
      // The nonzero result marks the message as handled, so the arrow is kept.
      return 1;
    default: return defWindowProc(message, wParam, lParam);
  }
}

// x and y say where root's client origin lands in the target. Root itself is not painted, and
// later windows in the list are drawn over earlier ones.
void paintWindowTree(kov::platform::Surface& target, kov::platform::Window& root, int x, int y) {
  kov::platform::WindowSystem& ws = kov::platform::windowSystem();
  int rootX = 0, rootY = 0;
  if (!ws.clientOrigin(root.handle(), &rootX, &rootY)) return;
  for (kov::platform::WindowHandle h : ws.windowAndDescendants(root.handle())) {
    if (h == root.handle()) continue;
    kov::platform::Window* w = ws.find(h);
    // Shown only when it and every ancestor up to root are visible.
    bool shown = true;
    for (kov::platform::Window* a = w; a && a != &root; a = a->parent())
      if (!a->isVisible() || !(a->style() & kov::platform::WS_CHILD)) shown = false;
    auto* skin = dynamic_cast<PaintedWindow*>(w);
    // This test also drops a handle that find could not resolve, as the cast of a null pointer is
    // null, before w is used below.
    if (!shown || !skin) continue;
    int wx = 0, wy = 0;
    ws.clientOrigin(h, &wx, &wy);
    // The window's own area cut by every ancestor's up to root.
    kov::platform::Rect clip{x + wx - rootX, y + wy - rootY, x + wx - rootX + w->rect().width(),
                             y + wy - rootY + w->rect().height()};
    for (kov::platform::Window* a = w->parent(); a; a = a->parent()) {
      int ax = 0, ay = 0;
      ws.clientOrigin(a->handle(), &ax, &ay);
      clip.left = std::max(clip.left, x + ax - rootX);
      clip.top = std::max(clip.top, y + ay - rootY);
      clip.right = std::min(clip.right, x + ax - rootX + a->rect().width());
      clip.bottom = std::min(clip.bottom, y + ay - rootY + a->rect().height());
      // Root's own area is included in the cut, but the windows above it are not.
      if (a == &root) break;
    }
    if (clip.empty()) continue;
    g_clipTarget = &target;
    g_clip = clip;
    skin->paint(target, x + wx - rootX, y + wy - rootY);
    // Cleared after each window so that later copies to the same surface are not clipped by a
    // stale rectangle.
    g_clipTarget = nullptr;
  }
}
