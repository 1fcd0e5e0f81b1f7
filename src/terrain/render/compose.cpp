#include "terrain/render/compose.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The fast copies take two 32-bit lanes at a time into a 64-bit register; the colour line
// shades eight pixels at a time.
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define KOV_COMPOSE_SSE2 1
#endif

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

void Compose::ColourLine(const TerrainRow& record, int x0, int n, int from, int to) {
  std::uint16_t* line = _colourLine.data() + x0;
  // Smoothed records carry their haze four times larger, in the scale of the filtered sum;
  // an unsmoothed record's haze is already in that scale and is added as it stands (taking a
  // quarter of it too would darken all distant terrain to a band against the horizon).
  const int w = record.weight >> 2;
  const int hazeShift = record.smoothing ? 2 : 0;
  const int hr = record.haze[0] >> hazeShift, hg = record.haze[1] >> hazeShift, hb = record.haze[2] >> hazeShift;
  auto channel = [&](int i, int shift) { return static_cast<int>((_colours[static_cast<std::size_t>(i)] >> shift) & 0xFF); };
  auto one = [&](int i) {
    int sr, sg, sb;
    if (record.smoothing && i > 0 && i < n - 1) {
      sr = channel(i - 1, 0) + 2 * channel(i, 0) + channel(i + 1, 0);
      sg = channel(i - 1, 8) + 2 * channel(i, 8) + channel(i + 1, 8);
      sb = channel(i - 1, 16) + 2 * channel(i, 16) + channel(i + 1, 16);
    } else {
      sr = 4 * channel(i, 0);
      sg = 4 * channel(i, 8);
      sb = 4 * channel(i, 16);
    }
    const int r = std::clamp(sr * w + hr, 0, 65535), g = std::clamp(sg * w + hg, 0, 65535), b = std::clamp(sb * w + hb, 0, 65535);
    line[i] =
        _format565 ? static_cast<std::uint16_t>((r & 0xF800) | ((g >> 5) & 0x7E0) | (b >> 11))
                   : static_cast<std::uint16_t>(((r >> 1) & 0x7C00) | ((g >> 6) & 0x3E0) | (b >> 11));
  };
#if defined(KOV_COMPOSE_SSE2)
  // A weight up to 64 keeps every sum times the weight (at most 1020 x 64) within 16 bits,
  // and with no negative haze the clamp is an unsigned saturating add: eight pixels a step.
  if (w >= 0 && w <= 64 && hr >= 0 && hg >= 0 && hb >= 0) {
    const int vectorFrom = record.smoothing ? std::max(from, 1) : from;
    const int vectorTo = record.smoothing ? std::min(to, n - 1) : to;
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    auto hazeLane = [](int h) { return _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(std::min(h, 65535)))); };
    const __m128i hazeR = hazeLane(hr), hazeG = hazeLane(hg), hazeB = hazeLane(hb);
    auto channels = [&](int i, __m128i& r, __m128i& g, __m128i& b) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_colours.data() + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_colours.data() + i + 4));
      r = _mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte));
      g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte));
      b = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte));
    };
    for (int i = vectorFrom; i < vectorTo; i += 8) {
      __m128i r, g, b;
      channels(i, r, g, b);
      if (record.smoothing) {
        __m128i lr, lg, lb, rr, rg, rb;
        channels(i - 1, lr, lg, lb);
        channels(i + 1, rr, rg, rb);
        r = _mm_add_epi16(_mm_add_epi16(lr, rr), _mm_slli_epi16(r, 1));
        g = _mm_add_epi16(_mm_add_epi16(lg, rg), _mm_slli_epi16(g, 1));
        b = _mm_add_epi16(_mm_add_epi16(lb, rb), _mm_slli_epi16(b, 1));
      } else {
        r = _mm_slli_epi16(r, 2);
        g = _mm_slli_epi16(g, 2);
        b = _mm_slli_epi16(b, 2);
      }
      r = _mm_adds_epu16(_mm_mullo_epi16(r, weight), hazeR);
      g = _mm_adds_epu16(_mm_mullo_epi16(g, weight), hazeG);
      b = _mm_adds_epu16(_mm_mullo_epi16(b, weight), hazeB);
      __m128i packed;
      if (_format565) {
        packed = _mm_or_si128(_mm_or_si128(_mm_and_si128(r, _mm_set1_epi16(static_cast<short>(0xF800))),
                                           _mm_and_si128(_mm_srli_epi16(g, 5), _mm_set1_epi16(0x7E0))),
                              _mm_srli_epi16(b, 11));
      } else {
        packed = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(r, 1), _mm_set1_epi16(0x7C00)),
                                           _mm_and_si128(_mm_srli_epi16(g, 6), _mm_set1_epi16(0x3E0))),
                              _mm_srli_epi16(b, 11));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), packed);
    }
    // The last step may write past vectorTo; the end pixels are written after it.
    if (from < vectorFrom) one(from);
    for (int i = std::max(vectorTo, from); i < to; ++i) one(i);
    return;
  }
#endif
  for (int i = from; i < to; ++i) one(i);
}

void Compose::RasteriseRow(const TerrainRow& record, TerrainRaycaster& raycaster) {
  const int x0 = std::clamp((record.firstX >> 1) & ~1, 0, kFrameWidthPixels - 2);
  const int x1 = std::clamp((record.lastX >> 1) & ~1, 0, kFrameWidthPixels - 2);
  if (x1 < x0) return;
  const int n = x1 - x0 + 1;
  const int last = x1 == x0 ? x0 : x1 - 1;
  // Only the columns from the first to the last one still open (not filled to the top) can
  // take a pixel; they and the samples their smoothing reads are all that is sampled.
  int open0 = x0, open1 = last;
  while (open0 <= open1 && _yBuffer[static_cast<std::size_t>(open0)] < 0) ++open0;
  while (open1 >= open0 && _yBuffer[static_cast<std::size_t>(open1)] < 0) --open1;
  const int i0 = open0 - x0, i1 = open1 - x0;  // empty when i1 < i0
  const int s0 = std::max(i0 - 2, 0), s1 = i1 < i0 ? s0 : std::min(i1 + 2, n);
  // 512 frame pixels from a to b.
  raycaster.SampleSegment(record.aColumn, record.aRow, record.bColumn, record.bRow, 9, x0, 1, n,
                          std::clamp(record.level, 0, 15), _heights.data(), _colours.data(), s0, s1);
  if (i1 < i0) return;

  ColourLine(record, x0, n, i0, i1 + 1);

  RowLine(record, x0, n, s0, s1, i0, i1);
  FillColumns(open0, open1);
}

void Compose::RowLine(const TerrainRow& record, int x0, int n, int s0, int s1, int i0, int i1) {
  // Projected rows, (offset - height x slope) >> 16 held to +-65536, then smoothed over four
  // neighbours and held to the frame.
  std::int32_t* raw = _rawRows.data();
  std::int16_t* rows = _rowLine.data() + x0;
  const std::int64_t offset = record.projectionOffset, slope = record.projectionSlope;
  int vectorFrom = i0;
#if defined(KOV_COMPOSE_SSE2)
  // With the slope split as q x 2^16 + r (r < 2^16) and the offset as Q x 2^16 + R:
  // (offset - h x slope) >> 16 = Q - h x q - ((h x r + 65535 - R) >> 16), every term in 32
  // bits while q < 2^14 and |Q| < 2^29, so eight heights are projected at a time.
  const std::int64_t q = slope >> 16, bigQ = offset >> 16;
  if (slope >= 0 && q < (1 << 14) && bigQ > -(1 << 29) && bigQ < (1 << 29)) {
    const __m128i sq = _mm_set1_epi16(static_cast<short>(q));
    const __m128i sr = _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(slope & 0xFFFF)));
    const __m128i base = _mm_set1_epi32(static_cast<int>(bigQ));
    const __m128i round = _mm_set1_epi32(static_cast<int>(65535 - (offset & 0xFFFF)));
    const __m128i high = _mm_set1_epi32(65536), low = _mm_set1_epi32(-65536);
    auto hold = [](__m128i v, __m128i lo, __m128i hi) {
      const __m128i over = _mm_cmpgt_epi32(v, hi), under = _mm_cmpgt_epi32(lo, v);
      v = _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, v));
      return _mm_or_si128(_mm_and_si128(under, lo), _mm_andnot_si128(under, v));
    };
    for (int i = s0; i < s1; i += 8) {
      const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_heights.data() + i));
      const __m128i rLow = _mm_mullo_epi16(h, sr), rHigh = _mm_mulhi_epu16(h, sr);
      const __m128i qLow = _mm_mullo_epi16(h, sq), qHigh = _mm_mulhi_epu16(h, sq);
      auto project = [&](__m128i hr, __m128i hq) {
        const __m128i carry = _mm_srli_epi32(_mm_add_epi32(hr, round), 16);
        return hold(_mm_sub_epi32(_mm_sub_epi32(base, hq), carry), low, high);
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + i),
                       project(_mm_unpacklo_epi16(rLow, rHigh), _mm_unpacklo_epi16(qLow, qHigh)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + i + 4),
                       project(_mm_unpackhi_epi16(rLow, rHigh), _mm_unpackhi_epi16(qLow, qHigh)));
    }
    // Pixels 2 to n - 2 are smoothed; the last one filled is n - 2 at most. Steps past i1
    // write rows that the fill does not read.
    const __m128i top = _mm_set1_epi32(-1), bottom = _mm_set1_epi32(kFrameRows - 1);
    vectorFrom = std::max(i0, 2);
    for (int i = vectorFrom; i <= i1; i += 8) {
      auto smoothed = [&](int k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k - 2));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k - 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k + 1));
        return hold(_mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d)), 2), top, bottom);
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + i), _mm_packs_epi32(smoothed(i), smoothed(i + 4)));
    }
    for (int i = i0; i < std::min(vectorFrom, i1 + 1); ++i)
      rows[i] = static_cast<std::int16_t>(std::clamp(raw[i], -1, kFrameRows - 1));
    return;
  }
#endif
  for (int i = s0; i < s1; ++i) {
    const std::int64_t y = (offset - static_cast<std::int64_t>(_heights[static_cast<std::size_t>(i)]) * slope) >> 16;
    raw[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -65536, 65536));
  }
  for (int i = vectorFrom; i <= i1; ++i) {
    std::int32_t y = raw[i];
    if (i >= 2 && i <= n - 2) y = (raw[i - 2] + raw[i - 1] + raw[i] + raw[i + 1]) >> 2;
    rows[i] = static_cast<std::int16_t>(std::clamp(y, -1, kFrameRows - 1));
  }
}

void Compose::FillColumns(int first, int last) {
#if defined(KOV_COMPOSE_SSE2)
  // Eight columns at a time from a multiple of eight: each frame row the group's spans
  // cross is blended in one store, where a column at a time would store each pixel to a
  // row of its own. Columns outside [first, last] take a row that never fills.
  constexpr std::int16_t kNever = INT16_MAX;
  const int groupFirst = first & ~7, groupEnd = (last | 7) + 1;
  std::fill(_rowLine.begin() + groupFirst, _rowLine.begin() + first, kNever);
  std::fill(_rowLine.begin() + last + 1, _rowLine.begin() + groupEnd, kNever);
  auto horizontal = [](__m128i v, auto op) {
    v = op(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = op(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = op(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
  };
  const __m128i never = _mm_set1_epi16(kNever);
  for (int x = groupFirst; x < groupEnd; x += 8) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_yBuffer.data() + x));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_rowLine.data() + x));
    const __m128i fills = _mm_cmpgt_epi16(next, y);
    if (_mm_movemask_epi8(fills) == 0) continue;
    const int top = horizontal(_mm_or_si128(_mm_and_si128(fills, y), _mm_andnot_si128(fills, never)),
                                [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); }) + 1;
    const int bottom = horizontal(_mm_and_si128(fills, next), [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); });
    const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_colourLine.data() + x));
    std::uint16_t* p = _frame.data() + static_cast<std::ptrdiff_t>(top) * kFrameWidthPixels + x;
    for (int r = top; r <= bottom; ++r, p += kFrameWidthPixels) {
      // Row r of a column lies in its span when y < r <= next.
      const __m128i row = _mm_set1_epi16(static_cast<short>(r));
      const __m128i in = _mm_andnot_si128(_mm_cmpgt_epi16(row, next), _mm_cmpgt_epi16(row, y));
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(in, colour), _mm_andnot_si128(in, old)));
    }
    // A row reaching above the frame fills the column to its top row: nothing farther may
    // draw over that row again.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(_yBuffer.data() + x), _mm_min_epi16(next, y));
  }
#else
  for (int x = first; x <= last; ++x) {
    const std::int16_t y = _rowLine[static_cast<std::size_t>(x)];
    std::int16_t& next = _yBuffer[static_cast<std::size_t>(x)];
    if (next <= y) continue;
    const std::uint16_t colour = _colourLine[static_cast<std::size_t>(x)];
    std::uint16_t* p = _frame.data() + static_cast<std::size_t>(x);
    for (int r = y + 1; r <= next; ++r) p[r * kFrameWidthPixels] = colour;
    next = y;
  }
#endif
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

// The fast copies find frame pixel (fy >> 16, fx >> 17) as ((fy >> 16) << 9) + (fx >> 17).
static_assert(kFrameWidthPixels == 1 << 9 && kVirtualWidth == 2 * kFrameWidthPixels);

// out[i] = line[(p + i) >> 1] for i in [0, n): every frame pixel twice, the first one once
// when p is odd.
void doublingCopy(std::uint16_t* out, const std::uint16_t* line, int p, int n) {
  int i = 0;
  if ((p & 1) && n > 0) {
    out[0] = line[p >> 1];
    i = 1;
  }
#if defined(KOV_COMPOSE_SSE2)
  const std::uint16_t* src = line + ((p + i) >> 1);
  for (; i + 16 <= n; i += 16, src += 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(t, t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi16(t, t));
  }
  if (i + 8 <= n) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(t, t));
    i += 8;
  }
#endif
  for (; i < n; ++i) out[i] = line[(p + i) >> 1];
}

// out[i] = line[(p - i) >> 1] for i in [0, n), p - n + 1 >= 0: the row walked right to left.
void reversedDoublingCopy(std::uint16_t* out, const std::uint16_t* line, int p, int n) {
  int i = 0;
  if (!(p & 1) && n > 0) {
    out[0] = line[p >> 1];
    i = 1;
  }
#if defined(KOV_COMPOSE_SSE2)
  // From here on pixels i and i + 1 share the frame pixel q.
  int q = (p - i) >> 1;
  for (; i + 16 <= n; i += 16, q -= 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + q - 7));
    // Doubled, each frame pixel fills one 32-bit lane; reversing the lanes turns the order.
    const __m128i high = _mm_shuffle_epi32(_mm_unpackhi_epi16(t, t), _MM_SHUFFLE(0, 1, 2, 3));
    const __m128i low = _mm_shuffle_epi32(_mm_unpacklo_epi16(t, t), _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), low);
  }
#endif
  for (; i < n; ++i) out[i] = line[(p - i) >> 1];
}

#if defined(KOV_COMPOSE_SSE2)
// The eight frame pixels at the 16.16 positions in the lanes of x0, x1 (virtual columns)
// and y0, y1 (rows), written to out[0], out[stride], ... out[7 * stride].
[[gnu::always_inline]] inline void gatherEight(const std::uint16_t* frame, __m128i x0, __m128i x1, __m128i y0,
                                               __m128i y1, std::uint16_t* out, std::ptrdiff_t stride) {
  const __m128i a = _mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(y0, 16), 9), _mm_srai_epi32(x0, 17));
  const __m128i b = _mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(y1, 16), 9), _mm_srai_epi32(x1, 17));
  const auto a01 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a));
  const auto a23 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a, a)));
  const auto b01 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(b));
  const auto b23 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(b, b)));
  out[0] = frame[static_cast<std::uint32_t>(a01)];
  out[stride] = frame[a01 >> 32];
  out[2 * stride] = frame[static_cast<std::uint32_t>(a23)];
  out[3 * stride] = frame[a23 >> 32];
  out[4 * stride] = frame[static_cast<std::uint32_t>(b01)];
  out[5 * stride] = frame[b01 >> 32];
  out[6 * stride] = frame[static_cast<std::uint32_t>(b23)];
  out[7 * stride] = frame[b23 >> 32];
}
#endif

// out[i] = the frame pixel at (fx + i * sx, fy + i * sy) for i in [0, n), every position
// inside the frame. Inside it positions stay below 2^27 and |sx|, |sy| < 2^30, so they are
// stepped in 32 bits.
void steppedCopy(std::uint16_t* out, const std::uint16_t* frame, std::int64_t fx64, std::int64_t fy64,
                 std::int64_t sx64, std::int64_t sy64, int n) {
  int i = 0;
#if defined(KOV_COMPOSE_SSE2)
  if (n >= 8) {
    // Eight positions at once in 32-bit lanes; the lane sums wrap alike whatever the
    // steps, and every lane read lies inside the frame.
    auto lanes = [](std::int64_t start, std::int64_t step, int k) {
      auto at = [&](int j) { return static_cast<int>(static_cast<std::uint32_t>(start + step * (k + j))); };
      return _mm_setr_epi32(at(0), at(1), at(2), at(3));
    };
    __m128i x0 = lanes(fx64, sx64, 0), x1 = lanes(fx64, sx64, 4);
    __m128i y0 = lanes(fy64, sy64, 0), y1 = lanes(fy64, sy64, 4);
    const __m128i stepX = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sx64 * 8)));
    const __m128i stepY = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sy64 * 8)));
    for (; i + 8 <= n; i += 8) {
      gatherEight(frame, x0, x1, y0, y1, out + i, 1);
      x0 = _mm_add_epi32(x0, stepX);
      x1 = _mm_add_epi32(x1, stepX);
      y0 = _mm_add_epi32(y0, stepY);
      y1 = _mm_add_epi32(y1, stepY);
    }
  }
#endif
  auto fx = static_cast<std::int32_t>(fx64 + sx64 * i), fy = static_cast<std::int32_t>(fy64 + sy64 * i);
  const auto sx = static_cast<std::int32_t>(sx64), sy = static_cast<std::int32_t>(sy64);
  for (; i < n; ++i, fx += sx, fy += sy) out[i] = frame[(fy >> 16) * kFrameWidthPixels + (fx >> 17)];
}

// Eight lines side by side over the same n pixels: out[r] and the start (fx[r], fy[r]) of
// line r, all positions inside the frame. Each step takes pixel i of all eight lines, whose
// sources lie close together, so a turned view reads the frame in a narrow band that stays
// in the cache however steeply the lines cross the frame rows.
void bandCopy(std::uint16_t* out, std::ptrdiff_t pitch, const std::uint16_t* frame, const std::int64_t* fx,
              const std::int64_t* fy, std::int64_t sx64, std::int64_t sy64, int n) {
  int i = 0;
#if defined(KOV_COMPOSE_SSE2)
  auto lanes = [](const std::int64_t* start, int k) {
    auto at = [&](int j) { return static_cast<int>(static_cast<std::uint32_t>(start[k + j])); };
    return _mm_setr_epi32(at(0), at(1), at(2), at(3));
  };
  __m128i x0 = lanes(fx, 0), x1 = lanes(fx, 4), y0 = lanes(fy, 0), y1 = lanes(fy, 4);
  const __m128i stepX = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sx64)));
  const __m128i stepY = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sy64)));
  std::uint16_t* o = out;
  for (; i < n; ++i, ++o) {
    gatherEight(frame, x0, x1, y0, y1, o, pitch);
    x0 = _mm_add_epi32(x0, stepX);
    x1 = _mm_add_epi32(x1, stepX);
    y0 = _mm_add_epi32(y0, stepY);
    y1 = _mm_add_epi32(y1, stepY);
  }
#endif
  for (int r = 0; r < 8; ++r)
    steppedCopy(out + r * pitch + i, frame, fx[r] + sx64 * i, fy[r] + sy64 * i, sx64, sy64, n - i);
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
  // Level at one output pixel per half frame pixel, each line is a doubling copy of one row.
  const bool doubling = stepY == 0 && (stepX == 65536 || stepX == -65536);
  constexpr int kBand = 8;
  std::array<std::int64_t, kBand> bandX{}, bandY{};
  std::array<int, kBand> bandFirst{}, bandEnd{};
  std::array<std::uint16_t*, kBand> bandOut{};
  for (int top = y0; top < y1; top += kBand) {
    const int rows = std::min(kBand, y1 - top);
    for (int r = 0; r < rows; ++r) {
      const int y = top + r;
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
      clamped(end, width);
      bandX[static_cast<std::size_t>(r)] = fx0;
      bandY[static_cast<std::size_t>(r)] = fy0;
      bandFirst[static_cast<std::size_t>(r)] = first;
      bandEnd[static_cast<std::size_t>(r)] = end;
      bandOut[static_cast<std::size_t>(r)] = out;
    }
    // Turned lines: the part inside the frame on all eight lines of the band goes through the
    // band copy. The rest of each line, and level lines, go one line at a time.
    int from = 0, to = 0;
    if (!doubling && stepY != 0 && rows == kBand) {
      const int common = *std::max_element(bandFirst.begin(), bandFirst.end());
      const int commonEnd = *std::min_element(bandEnd.begin(), bandEnd.end());
      if (commonEnd - common >= 8) {
        from = common;
        to = commonEnd;
        std::array<std::int64_t, kBand> startX, startY;
        for (std::size_t r = 0; r < kBand; ++r) {
          startX[r] = bandX[r] + stepX * from;
          startY[r] = bandY[r] + stepY * from;
        }
        bandCopy(bandOut[0] + from, s.pitchPixels, frame, startX.data(), startY.data(), stepX, stepY, to - from);
      }
    }
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      auto line = [&](int a, int b) {
        if (b <= a) return;
        const std::int64_t fx = bandX[r] + stepX * a, fy = bandY[r] + stepY * a;
        std::uint16_t* out = bandOut[r] + a;
        if (doubling) {
          const std::uint16_t* row = frame + (fy >> 16) * kFrameWidthPixels;
          if (stepX > 0)
            doublingCopy(out, row, static_cast<int>(fx >> 16), b - a);
          else
            reversedDoublingCopy(out, row, static_cast<int>(fx >> 16), b - a);
        } else {
          steppedCopy(out, frame, fx, fy, stepX, stepY, b - a);
        }
      };
      if (to > from) {
        // The band copy took [from, to), which lies inside every line's part in the frame.
        line(bandFirst[r], from);
        line(to, bandEnd[r]);
      } else {
        line(bandFirst[r], bandEnd[r]);
      }
    }
  }
}
