// The look shared by the in-flight overlay menu and the message boxes drawn over the
// flight: pale grey-green rounded buttons with black upper-case labels inside a doubly
// outlined rounded frame, and fonts fitted to a pixel height.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi.h"

namespace overlay {

inline constexpr kov::platform::Rgb kNormalFill{191, 191, 175};
inline constexpr kov::platform::Rgb kHighlightFill{159, 159, 128};
inline constexpr kov::platform::Rgb kOuterPenColor{186, 186, 173};
inline constexpr kov::platform::Rgb kInnerPenColor{21, 21, 19};
inline constexpr int kItemCorner = 16;
inline constexpr int kFrameCorner = 20;
// The label sits this far below the top of its button.
inline constexpr int kLabelInset = 8;

// A font whose cell (ascent + descent) of the alphabet comes close to pixelHeight: the face
// is measured at an em height of 100 and scaled by the ratio.
std::shared_ptr<kov::platform::Font> fittedFont(const std::string& face, int pixelHeight, int weight);

std::string upperCased(std::string_view text);

// Width and height of the upper-cased text in the font (0 x 0 without a font).
kov::platform::Size upperExtent(kov::platform::Font* font, std::string_view text);

// One rounded button: filled with the highlight or the normal colour, outlined with the
// inner pen, its upper-cased label centred 8 pixels below the top. The device context's
// font, pen, brush and text settings are restored afterwards.
void drawButton(const kov::platform::DeviceContext& dc, const kov::platform::Rect& r, std::string_view label,
                bool highlight, const std::shared_ptr<kov::platform::Font>& font);
// The frame around a menu or box: two rounded outlines, the outer pen then the inner pen.
void drawFrame(const kov::platform::DeviceContext& dc, const kov::platform::Rect& r);

}  // namespace overlay

namespace overlay {

// The pointer in the main window's client coordinates, as the window under it last saw it
// move (the flight window, a drawn box or the main window itself).
void noteCursor(int x, int y);
void cursorPosition(int* x, int* y);

}  // namespace overlay
