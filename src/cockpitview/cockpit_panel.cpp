// The panel strips, the panel's silhouette and the panel read-outs of CockpitRender.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpitview/cockpit_render.h"
#include "platform/trace.h"

using cockpitview::BlitOutcome;
using kov::platform::DeviceContext;
using kov::platform::Rect;
using kov::platform::Surface;

// Copies the visible part of the panel, with h as the horizontal and v as the vertical scroll. A
// bottom of 0 means the full screen height. It returns false without a target or after a failed
// blit, so a caller can tell that the panel is incomplete.
bool CockpitRender::drawPanelStrips(int h, int v, int bottom) {
  if (!_target) return false;
  if (bottom == 0) bottom = kHeight;
  bottom = std::clamp(bottom, 0, kHeight);
  // Keeps h + 640 between 0 and 1919, so the division and remainder below never work on a negative
  // number.
  h = std::clamp(h, -640, 1279);
  const int k = (h + 640) / kStripWidth;
  const int col = (h + 640) % kStripWidth;
  int x = 0;
  for (int j = k; j <= k + 2 && x < kWidth; ++j) {
    // Only the first strip starts part way in; the following ones start at their left edge and are
    // cut where the screen ends.
    const int srcLeft = j == k ? col : 0;
    const int width = std::min(kStripWidth - srcLeft, kWidth - x);
    Surface* strip = j >= 0 && j < 6 ? _strips[static_cast<std::size_t>(j)].get() : nullptr;
    if (strip) {
      const int screenTop = v + _desc.mainOffsetY + _desc.stripTop[static_cast<std::size_t>(j)];
      const int dstTop = std::max(screenTop, 0);
      const int dstBottom = std::min<long>(bottom, static_cast<long>(screenTop) + strip->height());
      // Only rows that fall on the screen: none when the panel is scrolled out of sight.
      if (dstBottom - dstTop >= 1) {
        // Rows above the screen are skipped in the source as well: a strip whose top is at -30 is
        // read from row 30 and drawn at row 0.
        const int srcTop = dstTop - screenTop;
        const Rect src{srcLeft, srcTop, srcLeft + width, srcTop + (dstBottom - dstTop)};
        const BlitOutcome r = blit(*_target, x, dstTop, *strip, src, true);
        if (r == BlitOutcome::Lost) {
          reloadAfterLostSurface();
          return false;
        }
        if (r != BlitOutcome::Ok) {
          kov::platform::traceMessage("cockpit_panel: panel strip blit failed");
          return false;
        }
      }
    }
    // Advances even when a strip is absent, so the strips after it keep their place.
    x += width;
  }
  return true;
}

// Copies a piece of one strip back to the screen, which erases what was drawn over it. True means
// that at least one part was really copied; an area clipped away entirely gives false.
bool CockpitRender::restorePanelRect(Rect dest, Rect src, int strip) {
  if (!_target || strip < 0 || strip > 5 || !_strips[static_cast<std::size_t>(strip)]) return false;
  // Each cut of the target is matched in the source, so the remaining pixels keep their position.
  // Nothing is restored above _panelTop, where the outside view lies.
  if (dest.bottom > kHeight) {
    src.bottom -= dest.bottom - kHeight;
    dest.bottom = kHeight;
  }
  if (dest.top < _panelTop) {
    src.top += _panelTop - dest.top;
    dest.top = _panelTop;
  }
  if (dest.empty() || src.right <= src.left || src.bottom <= src.top) return false;
  bool copied = false;
  auto copy = [&](int s, Rect from, int dx, int dy) {
    Surface* surface = s >= 0 && s < 6 ? _strips[static_cast<std::size_t>(s)].get() : nullptr;
    // A strip that is absent, like a piece clipped to nothing below, counts as success so that the
    // other half is still copied; only a failed blit gives false.
    if (!surface) return true;
    // Keep the source inside the strip and the target on the screen.
    Rect to{dx, dy, dx + from.width(), dy + from.height()};
    if (from.top < 0) to.top -= from.top, from.top = 0;
    if (from.left < 0) to.left -= from.left, from.left = 0;
    if (from.bottom > surface->height()) to.bottom -= from.bottom - surface->height(), from.bottom = surface->height();
    if (from.right > surface->width()) to.right -= from.right - surface->width(), from.right = surface->width();
    if (from.empty() || to.empty()) return true;
    if (!cockpitview::clipBlitToScreen(from, to)) return true;
    const BlitOutcome r = blit(*_target, to.left, to.top, *surface, from, true);
    // The reload runs for its effect; the result is false either way, which stops the restore.
    if (r == BlitOutcome::Lost) return reloadAfterLostSurface() && false;
    copied = copied || r == BlitOutcome::Ok;
    return r == BlitOutcome::Ok;
  };
  if (src.right > kStripWidth) {
    const Rect first{src.left, src.top, kStripWidth, src.bottom};
    // Strips may start at different heights, so the row is converted through the panel. With tops
    // of 40 and 25, row 10 of the first strip is panel row 50, which is row 25 of the next: a
    // shift of 15.
    const int shift = _desc.stripTop[static_cast<std::size_t>(strip)] -
                      (strip < 5 ? _desc.stripTop[static_cast<std::size_t>(strip) + 1] : 0);
    const Rect rest{0, src.top + shift, src.right - kStripWidth, src.bottom + shift};
    if (!copy(strip, first, dest.left, dest.top)) return false;
    if (!copy(strip + 1, rest, dest.left + first.width(), dest.top)) return false;
  } else if (!copy(strip, src, dest.left, dest.top)) {
    return false;
  }
  return copied;
}

// Takes the area in panel coordinates and finds the strip holding its left edge; restorePanelRect
// handles a spill into the next one.
bool CockpitRender::restorePanelArea(int panelX, int panelY, int width, int height) {
  if (panelX < 0 || panelX >= kPanelWidth || width <= 0 || height <= 0) return false;
  const int s = panelX / kStripWidth;
  const int sx = panelX % kStripWidth;
  const int sy = panelY - _desc.stripTop[static_cast<std::size_t>(s)];
  const int dx = panelX - _panelX - 640;
  const int dy = panelY + _desc.mainOffsetY + _panelY;
  return restorePanelRect(Rect{dx, dy, dx + width, dy + height}, Rect{sx, sy, sx + width, sy + height}, s);
}

// Finds how far down the outside view reaches at the left and right screen edges and returns the
// larger value.
int CockpitRender::panelViewTop(int h) {
  if (!_loaded && !_strips[2]) return 0;
  int result = 0;
  for (const int column : {h + 640, h + 1279}) {
    // The explicit -1 is needed because integer division rounds toward zero and would place a
    // small negative column in strip 0.
    const int s = column >= 0 ? column / kStripWidth : -1;
    int value = 0;
    if (s >= 0 && s < 6 && _strips[static_cast<std::size_t>(s)]) {
      const Surface& strip = *_strips[static_cast<std::size_t>(s)];
      // Without a colour key the fallback lies just above the 16-bit range, so no 16-bit pixel can
      // match it.
      const std::uint32_t key = strip.colorKey().value_or(0x10000);
      const int c = column % kStripWidth;
      int count = strip.height() + 1;
      // Searches upwards for the first transparent pixel. In a strip 200 high with that pixel at
      // row 49, count is 151, and a panel height of 200 gives 50, the first solid row below it.
      // With no such pixel, the strip counts as solid over its full height.
      for (int row = strip.height() - 1; row >= 0; --row) {
        if (strip.pixel(c, row) == key) {
          count = strip.height() - row;
          break;
        }
      }
      value = _desc.panelHeight - count + 1;
    }
    result = std::max(result, value);
  }
  return result;
}

std::pair<std::string, std::string> CockpitRender::splitPanelMessage(const std::string& text, int n) {
  if (n <= 0) return {};
  if (static_cast<int>(text.size()) < n) return {text, {}};
  // Line 1 ends after the last blank at or before character n; a word without a blank there
  // is cut at n characters.
  std::size_t cut = static_cast<std::size_t>(n);
  for (int i = std::min(n, static_cast<int>(text.size()) - 1); i >= 0; --i) {
    if (text[static_cast<std::size_t>(i)] == ' ') {
      cut = static_cast<std::size_t>(i) + 1;
      break;
    }
  }
  std::string rest = text.substr(cut);
  // There is no third line; whatever exceeds n characters here is dropped.
  if (static_cast<int>(rest.size()) >= n) rest.resize(static_cast<std::size_t>(n));
  return {text.substr(0, cut), rest};
}

void CockpitRender::drawPanelMessageLines(int pass, DeviceContext* dc) {
  const int n = _desc.textLength;
  if (pass == 2) {
    // Pass 2 wipes the old text with panel pixels, allowing 5 pixels for each character; pass 4
    // writes the new text.
    restorePanelArea(_desc.text1X, _desc.text1Y, 5 * n, 9);
    restorePanelArea(_desc.text2X, _desc.text2Y, 5 * n, 9);
  } else if (pass == 4 && dc) {
    const auto [line1, line2] = splitPanelMessage(_view.messageText, n);
    dc->selectFont(_thinFont);
    dc->setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
    const int y = _desc.mainOffsetY + _panelY;
    if (!line1.empty()) dc->textOut(_desc.text1X - _panelX - 640, _desc.text1Y + y, line1);
    if (!line2.empty()) dc->textOut(_desc.text2X - _panelX - 640, _desc.text2Y + y, line2);
    dc->selectFont(_stockFont);
  }
}

void CockpitRender::drawPanelCountermeasures(int pass, DeviceContext* dc) {
  const int n = _desc.textLength;
  if (pass == 2) {
    restorePanelArea(_desc.chaffX, _desc.chaffY, 5 * n, 9);
    restorePanelArea(_desc.flareX, _desc.flareY, 5 * n, 9);
  } else if (pass == 4 && dc) {
    dc->selectFont(_thinFont);
    dc->setTextColor({0xFF, 0xFF, 0xB3});
    dc->setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
    const int y = _desc.mainOffsetY + _panelY;
    char text[16];
    // The limits keep the number three characters wide, from "-99" to "999".
    std::snprintf(text, sizeof text, "%03d", std::clamp(_view.chaffCount, -99, 999));
    dc->textOut(_desc.chaffX - _panelX - 640, _desc.chaffY + y, text);
    std::snprintf(text, sizeof text, "%03d", std::clamp(_view.flareCount, -99, 999));
    dc->textOut(_desc.flareX - _panelX - 640, _desc.flareY + y, text);
    // Puts the green back for later text on the same context, such as the message lines, which set
    // no colour themselves.
    dc->setTextColor({0x00, 0xFF, 0x00});
    dc->selectFont(_stockFont);
  }
}

void CockpitRender::drawPanelFuel(int pass, DeviceContext* dc) {
  if (!_desc.fuelActive) return;
  if (pass == 2) {
    restorePanelArea(_desc.fuelX, _desc.fuelY, 75, 9);
  } else if (pass == 4 && dc) {
    const float fuel = _view.internalFuel;
    // Converting a NaN or an infinity to int is undefined, so those show as 0. The limits allow
    // six characters, making the text at most 15 characters, which at 5 pixels each is the 75 that
    // pass 2 restores.
    const int pounds = std::isfinite(fuel) ? static_cast<int>(std::clamp(fuel, -99999.0f, 999999.0f)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "Fuel : %5dLb", pounds);
    dc->selectFont(_thinFont);
    dc->setTextColor({cockpitview::colourRed(_desc.fuelColour), cockpitview::colourGreen(_desc.fuelColour),
                      cockpitview::colourBlue(_desc.fuelColour)});
    dc->setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
    dc->textOut(_desc.fuelX - _panelX - 640, _desc.fuelY + _desc.mainOffsetY + _panelY, text);
    dc->setTextColor({0x00, 0xFF, 0x00});
    dc->selectFont(_stockFont);
  }
}
