#include "terrain/render/compose.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

}  // namespace

Compose::Compose() : _frame(static_cast<std::size_t>(kFrameWidthPixels * kFrameRows), 0) {}

std::uint16_t Compose::pack(int r, int g, int b) const {
  return static_cast<std::uint16_t>(_format565 ? (r << 11) | (g << 5) | b : (r << 10) | (g << 5) | b);
}

void Compose::SetupRoll(float roll) {
  if (roll > -1.0f && roll < 1.0f) {
    _rollSin = 0;
    _rollCos = 65536;
  } else if (std::fabs(roll) >= 179.0f) {
    _rollSin = 0;
    _rollCos = -65536;
  } else if (roll > 89.0f && roll < 91.0f) {
    _rollSin = 65536;
    _rollCos = 0;
  } else if (roll > -91.0f && roll < -89.0f) {
    _rollSin = -65536;
    _rollCos = 0;
  } else {
    _rollSin = static_cast<std::int32_t>(std::sin(roll * kDegrees) * 65536.0);
    _rollCos = static_cast<std::int32_t>(std::cos(roll * kDegrees) * 65536.0);
  }
}

void Compose::ResetYBuffer(const RotatedRectangle& rect) {
  for (int c = 0; c < kFrameWidthPixels; ++c) {
    _yBuffer[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(std::clamp(rect.bottomRow(c), 0, kFrameRows - 1));
  }
}

void Compose::FillSky(int horizonRow, int extra, const Rgb8& horizon, const Rgb8& zenith, const RotatedRectangle& rect) {
  const int greenShift = _format565 ? 2 : 3;
  const int k[3] = {horizon.r >> 3, horizon.g >> greenShift, horizon.b >> 3};
  const int z[3] = {zenith.r >> 3, zenith.g >> greenShift, zenith.b >> 3};
  int largest = 1;
  for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(k[c] - z[c]));
  const int m = std::max(static_cast<int>(largest * 1.2), 1);
  const int step = static_cast<int>(64.0 / m * 1024.0);
  const std::int64_t startRow = static_cast<std::int64_t>(horizonRow) + extra;
  std::int64_t rowsDone = 0;
  std::int64_t row = startRow;
  const int bottom = std::min(rect.bottommost.y, kFrameRows - 1);
  if (row > bottom) {
    rowsDone = row - bottom;
    row = bottom;
  }
  const int topRow = std::max(rect.topmost.y, 0);
  if (row < topRow) return;
  const int x0 = std::clamp(rect.leftmost.x / 2, 0, kFrameWidthPixels - 1);
  const int x1 = std::clamp(rect.rightmost.x / 2, 0, kFrameWidthPixels - 1);
  auto blend = [&](std::int64_t done) {
    const std::int64_t b = std::clamp<std::int64_t>(((-70 - extra) + done) * step >> 10, 0, 256);
    return pack(static_cast<int>((k[0] * (256 - b) + z[0] * b) >> 8), static_cast<int>((k[1] * (256 - b) + z[1] * b) >> 8),
                static_cast<int>((k[2] * (256 - b) + z[2] * b) >> 8));
  };
  for (; row >= topRow; --row, ++rowsDone) {
    const std::uint16_t first = blend(rowsDone);
    const std::uint16_t second = blend(rowsDone + 2);
    std::uint16_t* line = _frame.data() + row * kFrameWidthPixels;
    const int phase = static_cast<int>(row & 3);
    if (phase == 2 || phase == 3) {
      const std::uint16_t even = phase == 2 ? first : second;
      const std::uint16_t odd = phase == 2 ? second : first;
      for (int x = x0; x <= x1; ++x) line[x] = (x & 1) ? odd : even;
    } else {
      std::fill(line + x0, line + x1 + 1, first);
    }
  }
}

void Compose::RasteriseRow(const TerrainRow& record, TerrainRaycaster& raycaster) {
  const int x0 = std::clamp((record.firstX >> 1) & ~1, 0, kFrameWidthPixels - 2);
  const int x1 = std::clamp((record.lastX >> 1) & ~1, 0, kFrameWidthPixels - 2);
  if (x1 < x0) return;
  const int n = x1 - x0 + 1;
  // 512 frame pixels from a to b.
  raycaster.SampleSegment(record.aColumn, record.aRow, record.bColumn, record.bRow, 9, x0, 1, n,
                          std::clamp(record.level, 0, 15), _heights.data(), _colours.data());

  // Colour line: filtered colour times the terrain weight plus the haze, packed.
  // Smoothed records carry their haze four times larger, in the scale of the filtered sum;
  // an unsmoothed record's haze is already in that scale and is added as it stands (taking a
  // quarter of it too would darken all distant terrain to a band against the horizon).
  const int w = record.weight >> 2;
  const int hazeShift = record.smoothing ? 2 : 0;
  const int hr = record.haze[0] >> hazeShift, hg = record.haze[1] >> hazeShift, hb = record.haze[2] >> hazeShift;
  for (int i = 0; i < n; ++i) {
    int sr, sg, sb;
    if (record.smoothing && i > 0 && i < n - 1) {
      sr = _colours[i - 1].r + 2 * _colours[i].r + _colours[i + 1].r;
      sg = _colours[i - 1].g + 2 * _colours[i].g + _colours[i + 1].g;
      sb = _colours[i - 1].b + 2 * _colours[i].b + _colours[i + 1].b;
    } else {
      sr = 4 * _colours[i].r;
      sg = 4 * _colours[i].g;
      sb = 4 * _colours[i].b;
    }
    const int r = std::clamp(sr * w + hr, 0, 65535), g = std::clamp(sg * w + hg, 0, 65535), b = std::clamp(sb * w + hb, 0, 65535);
    _colourLine[static_cast<std::size_t>(i)] =
        _format565 ? static_cast<std::uint16_t>((r & 0xF800) | ((g >> 5) & 0x7E0) | (b >> 11))
                   : static_cast<std::uint16_t>(((r >> 1) & 0x7C00) | ((g >> 6) & 0x3E0) | (b >> 11));
  }

  // Row line: projected rows, smoothed over four neighbours.
  for (int i = 0; i < n; ++i) {
    const std::int64_t y = (record.projectionOffset - static_cast<std::int64_t>(_heights[i]) * record.projectionSlope) >> 16;
    _rawRows[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -65536, 65536));
  }
  for (int i = 0; i < n; ++i) {
    std::int32_t y = _rawRows[static_cast<std::size_t>(i)];
    if (i >= 2 && i <= n - 2) y = (_rawRows[i - 2] + _rawRows[i - 1] + _rawRows[i] + _rawRows[i + 1]) >> 2;
    _rowLine[static_cast<std::size_t>(i)] = std::clamp(y, -1, kFrameRows - 1);
  }

  // Fill the newly exposed part of each column.
  const int last = x1 == x0 ? x0 : x1 - 1;
  for (int x = x0; x <= last; ++x) {
    const int i = x - x0;
    const std::int32_t y = _rowLine[static_cast<std::size_t>(i)];
    std::int16_t& next = _yBuffer[static_cast<std::size_t>(x)];
    if (next <= y) continue;
    const std::uint16_t colour = _colourLine[static_cast<std::size_t>(i)];
    std::uint16_t* p = _frame.data() + static_cast<std::size_t>(x);
    for (int r = y + 1; r <= next; ++r) p[r * kFrameWidthPixels] = colour;
    // A row reaching above the frame fills the column to its top row: nothing farther
    // may draw over that row again.
    next = static_cast<std::int16_t>(y);
  }
}

void Compose::RasteriseRows(TerrainRaycaster& raycaster) {
  ++frameCounter;
  for (const TerrainRow& row : raycaster.rows()) RasteriseRow(row, raycaster);
}

namespace {

// Floor and ceiling of a / b for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// The steps i in [0, count) for which start + i * step lies in [0, limit): a linear
// function leaves the range at most once on each side.
void inRangeSteps(std::int64_t start, std::int64_t step, std::int64_t limit, int count, int& first, int& end) {
  std::int64_t lo = 0, hi = count;
  if (step == 0) {
    if (start < 0 || start >= limit) hi = 0;
  } else if (step > 0) {
    lo = std::max<std::int64_t>(lo, ceilDiv(-start, step));
    hi = std::min<std::int64_t>(hi, floorDiv(limit - 1 - start, step) + 1);
  } else {
    lo = std::max<std::int64_t>(lo, ceilDiv(start - (limit - 1), -step));
    hi = std::min<std::int64_t>(hi, floorDiv(start, -step) + 1);
  }
  first = static_cast<int>(std::clamp<std::int64_t>(lo, 0, count));
  end = static_cast<int>(std::clamp<std::int64_t>(hi, first, count));
}

}  // namespace

void Compose::CopyRotated(const SurfaceView16& s, const ViewGeometry& v) const {
  if (!s.pixels || v.viewWidth <= 0 || v.viewHeight <= 0) return;
  if (v.viewLeft + v.viewWidth <= 0 || v.viewTop + v.viewHeight <= 0 || v.viewLeft >= s.width || v.viewTop >= s.height) return;
  const int x0 = std::max(0, -v.viewLeft);
  const int x1 = std::min(v.viewWidth, s.width - v.viewLeft);
  const int y0 = std::max(0, -v.viewTop);
  const int y1 = std::min(v.viewHeight, s.height - v.viewTop);
  const int width = (x1 - x0) & ~7;
  if (width <= 0) return;
  const std::int64_t c = _rollCos, sn = _rollSin;
  const std::int64_t rw = v.renderWidth, rh = v.renderHeight, vw = v.viewWidth, vh = v.viewHeight;
  const std::int64_t stepX = c * rw / vw, stepY = sn * rw / vw;
  constexpr std::int64_t kLimitX = static_cast<std::int64_t>(kVirtualWidth) << 16;
  constexpr std::int64_t kLimitY = static_cast<std::int64_t>(kFrameRows) << 16;
  // Inside the frame the positions stay below 2^27, so the inner loop can step them in
  // 32 bits when the steps are that small too.
  const bool narrowSteps = std::abs(stepX) < (std::int64_t{1} << 30) && std::abs(stepY) < (std::int64_t{1} << 30);
  const std::uint16_t* frame = _frame.data();
  for (int y = y0; y < y1; ++y) {
    const std::int64_t dx = x0 - vw / 2, dy = y - vh / 2;
    const std::int64_t fx0 = (dx * c - dy * sn) * rw / vw + (static_cast<std::int64_t>(kCentreX) << 16);
    const std::int64_t fy0 = (dx * sn + dy * c) * rh / vh + (static_cast<std::int64_t>(kCentreY) << 16);
    std::uint16_t* out = s.pixels + static_cast<std::ptrdiff_t>(v.viewTop + y) * s.pitchPixels + v.viewLeft + x0;
    // The pixels whose source lies inside the frame need no clamping; only the ends of
    // the line, where the turned view reaches past the frame, do.
    int first = 0, end = 0;
    if (narrowSteps) {
      int firstX, endX, firstY, endY;
      inRangeSteps(fx0, stepX, kLimitX, width, firstX, endX);
      inRangeSteps(fy0, stepY, kLimitY, width, firstY, endY);
      first = std::max(firstX, firstY);
      end = std::max(first, std::min(endX, endY));
    }
    auto clamped = [&](int from, int to) {
      std::int64_t fx = fx0 + stepX * from, fy = fy0 + stepY * from;
      for (int i = from; i < to; ++i) {
        const std::int64_t px = std::clamp<std::int64_t>(fx >> 16, 0, kVirtualWidth - 1);
        const std::int64_t py = std::clamp<std::int64_t>(fy >> 16, 0, kFrameRows - 1);
        out[i] = frame[static_cast<std::size_t>(py * kFrameWidthPixels + (px >> 1))];
        fx += stepX;
        fy += stepY;
      }
    };
    clamped(0, first);
    if (end > first) {
      auto fx = static_cast<std::int32_t>(fx0 + stepX * first);
      auto fy = static_cast<std::int32_t>(fy0 + stepY * first);
      const auto sx = static_cast<std::int32_t>(stepX), sy = static_cast<std::int32_t>(stepY);
      if (sy == 0) {
        // A level line reads one frame row.
        const std::uint16_t* line = frame + static_cast<std::ptrdiff_t>(fy >> 16) * kFrameWidthPixels;
        for (int i = first; i < end; ++i, fx += sx) out[i] = line[fx >> 17];
      } else {
        for (int i = first; i < end; ++i, fx += sx, fy += sy) {
          out[i] = frame[(fy >> 16) * kFrameWidthPixels + (fx >> 17)];
        }
      }
    }
    clamped(end, width);
  }
}
