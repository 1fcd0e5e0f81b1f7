/*
 * Draws the rounded buttons and frames of the overlay, sizes its fonts and remembers the last
 * pointer position. Labels pass through upperCased both when measured and when drawn, so an extent
 * from upperExtent matches the text drawButton puts down. The pointer position is state of its
 * own, written by noteCursor and read by cursorPosition, and plays no part in the drawing.
 */
#include "shell/overlay_style.h"

#include <cctype>
#include <cmath>

namespace overlay {

std::shared_ptr<kov::platform::Font> fittedFont(const std::string& face, int pixelHeight, int weight) {
  const std::shared_ptr<kov::platform::Font> probe = kov::platform::Font::create(face, -100, weight);
  if (!probe) return nullptr;
  const int measured = probe->lineHeight();
  const int em = static_cast<int>(measured * 0.01 * pixelHeight + 0.5);
  return kov::platform::Font::create(face, -(em > 0 ? em : 1), weight);
}

std::string upperCased(std::string_view text) {
  std::string s(text);
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127; the
  // cast keeps the argument in 0..255.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

kov::platform::Size upperExtent(kov::platform::Font* font, std::string_view text) {
  if (!font) return {};
  return {font->textWidth(upperCased(text)), font->lineHeight()};
}

// Both draw through a copy of the device context, so that the caller's selections and text
// settings stay as they were.
void drawButton(const kov::platform::DeviceContext& target, const kov::platform::Rect& r, std::string_view label,
                bool highlight, const std::shared_ptr<kov::platform::Font>& font) {
  kov::platform::DeviceContext dc(target);
  dc.selectFont(font);
  dc.selectPen(kov::platform::Pen::solid(kInnerPenColor, 1));
  dc.selectBrush(kov::platform::Brush::solid(highlight ? kHighlightFill : kNormalFill));
  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  dc.setTextColor({0, 0, 0});
  dc.roundRect(r.left, r.top, r.right, r.bottom, kItemCorner, kItemCorner);
  // Centred lines from 8 pixels below the top, 8 pixels in from the sides; only a text
  // wider than that wraps.
  kov::platform::Rect area{r.left + kLabelInset, r.top + kLabelInset, r.right - kLabelInset, r.bottom};
  // Without a font the button is still drawn, only unlabelled.
  if (font) dc.drawText(upperCased(label), &area, kov::platform::DT_CENTER | kov::platform::DT_WORDBREAK);
}

void drawFrame(const kov::platform::DeviceContext& target, const kov::platform::Rect& r) {
  kov::platform::DeviceContext dc(target);
  dc.selectBrush(kov::platform::Brush::none());
  // The thin dark line goes over the 2-pixel one on the same rectangle; in the other order the
  // wide pen would cover it.
  dc.selectPen(kov::platform::Pen::solid(kOuterPenColor, 2));
  dc.roundRect(r.left, r.top, r.right, r.bottom, kFrameCorner, kFrameCorner);
  dc.selectPen(kov::platform::Pen::solid(kInnerPenColor, 1));
  dc.roundRect(r.left, r.top, r.right, r.bottom, kFrameCorner, kFrameCorner);
}

}  // namespace overlay

namespace overlay {

namespace {
// Both stay -1 until the first noteCursor.
int cursorX = -1;
int cursorY = -1;
}  // namespace

void noteCursor(int x, int y) {
  cursorX = x;
  cursorY = y;
}

void cursorPosition(int* x, int* y) {
  if (x) *x = cursorX;
  if (y) *y = cursorY;
}

}  // namespace overlay
