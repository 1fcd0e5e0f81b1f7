// CInFlightMenu, the small menu of six rounded buttons drawn over the flight view: back
// to the flight, the three end-of-flight questions, the in-flight menu screen and the quit
// question. One program-wide object; the flight window opens, draws and closes it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/gdi.h"

class CInFlightMenu {
 public:
  static constexpr int kItems = 6;
  static constexpr int kOriginX = 5;
  static constexpr int kOriginY = 10;
  // The message-table lines of the item labels.
  static constexpr std::array<int, kItems> kLabelLines{18, 19, 20, 21, 22, 24};

  // Builds the font and the layout at (x, y); false when already open.
  bool open(int x, int y);
  // Releases the font; false when not open.
  bool close();
  bool isOpen() const { return _open != 0; }
  // Draws the open menu; the item under the cursor (main window client coordinates) is
  // highlighted unless the flight is paused.
  void draw(kov::platform::DeviceContext& dc, int cursorX, int cursorY) const;
  // The item whose rectangle holds the point (edges included); -1 while paused or outside.
  int hitTest(int x, int y) const;

  const kov::platform::Rect& itemRect(int item) const { return _items[static_cast<std::size_t>(item)]; }
  kov::platform::Rect frame() const { return {_x, _y, _frameRight, _frameBottom}; }
  const std::string& label(int item) const { return _labels[static_cast<std::size_t>(item)]; }

 private:
  int _open = 0;
  std::shared_ptr<kov::platform::Font> _font;
  int _x = 0;
  int _y = 0;
  int _frameRight = 0;
  int _frameBottom = 0;
  std::array<std::string, kItems> _labels;
  std::array<kov::platform::Rect, kItems> _items{};
};

CInFlightMenu& inFlightMenu();
