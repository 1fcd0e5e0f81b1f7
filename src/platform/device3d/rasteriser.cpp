#include "platform/device3d/rasteriser.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/device3d/pixel_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace kov::platform::device3d {

namespace {

enum Attribute { kZ, kRhw, kU, kV, kRed, kGreen, kBlue, kAlpha, kSpecRed, kSpecGreen, kSpecBlue, kFog, kCount };

std::atomic<bool> avx2Allowed{true}, avx512Allowed{true};

#if defined(__SSE2__)
bool hasAvx2() {
  static const bool kHas = __builtin_cpu_supports("avx2");
  return kHas && avx2Allowed.load(std::memory_order_relaxed);
}

// The 256-bit span compiled for AVX-512's encodings (32 vector registers, so its values stay
// in registers) where the processor has the foundation, byte-and-word and vector-length parts.
bool hasAvx512() {
  static const bool kHas = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl");
  return kHas && hasAvx2() && avx512Allowed.load(std::memory_order_relaxed);
}
#endif

// Sub-pixel precision of vertex positions: 4 bits.
constexpr int kSubBits = 4;
constexpr std::int64_t kSub = 1 << kSubBits;
constexpr float kMaxCoordinate = 1 << 22;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

int toByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<int>(v + 0.5f);
}

int mul255(int a, int b) { return (a * b + 127) / 255; }

// The depth and the texture coordinates are left out where the state reads none of them.
void fillAttributes(const RasterVertex& v, bool perspective, bool depth, bool textured, float* out) {
  out[kZ] = depth ? v.z : 0.0f;
  out[kRhw] = textured ? v.rhw : 0.0f;
  out[kU] = !textured ? 0.0f : perspective ? v.u * v.rhw : v.u;
  out[kV] = !textured ? 0.0f : perspective ? v.v * v.rhw : v.v;
  for (int i = 0; i < 4; ++i) out[kRed + i] = v.colour[i];
  for (int i = 0; i < 3; ++i) out[kSpecRed + i] = v.specular[i];
  out[kFog] = v.fog;
}

// floor of a float of magnitude below 2^31, as an int.
int floorSmall(float f) {
  const int whole = static_cast<int>(f);
  return static_cast<float>(whole) > f ? whole - 1 : whole;
}

// u - floor(u), 0 for u that is not finite. From 2^23 on every float is whole, and below it
// the floor by truncation is exact.
float wrapUnit(float u) {
  if (!(std::fabs(u) < 0x1p23f)) return 0;
  return u - static_cast<float>(floorSmall(u));
}

// 0xAARRGGBB with one channel to each 16-bit lane, blue lowest.
constexpr std::uint64_t spreadChannels(std::uint32_t c) {
  std::uint64_t x = c;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

#if defined(__SSE2__)
// The bilinear weighing of four spread texels (top left, top right, bottom left, bottom
// right) by wx and wy in 256ths, one channel to each 32-bit lane from blue up. Along x
// each sum stays within 16 bits (at most 255 x 256); along y the products are widened to
// 32 bits, and each channel is (top x (256 - wy) + bottom x wy + 2^15) / 2^16.
[[gnu::always_inline]] inline __m128i bilinearLanes(std::uint64_t c0, std::uint64_t c1, std::uint64_t c2,
                                                    std::uint64_t c3, int wx, int wy) {
  const __m128i left = _mm_set_epi64x(static_cast<long long>(c2), static_cast<long long>(c0));
  const __m128i right = _mm_set_epi64x(static_cast<long long>(c3), static_cast<long long>(c1));
  const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - wx))),
                                     _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(wx))));
  const short top = static_cast<short>(256 - wy), bottom = static_cast<short>(wy);
  const __m128i weights = _mm_setr_epi16(top, top, top, top, bottom, bottom, bottom, bottom);
  const __m128i low = _mm_mullo_epi16(rows, weights), high = _mm_mulhi_epu16(rows, weights);
  const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high));
  return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(0x8000)), 16);
}

// Four pixels' channel lanes from bilinearLanes as four 0xAARRGGBB words.
[[gnu::always_inline]] inline __m128i packColours(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

#endif

// One edge's bound on the spans, from row to row.
struct EdgeWalk {
  std::int64_t quotient = 0, remainder = 0, divisor = 1, stepQuotient = 0, stepRemainder = 0;
  void advance() {
    // Without a branch: the carry of an irregular slope would mispredict row after row.
    remainder += stepRemainder;
    const bool carry = remainder >= divisor;
    remainder -= carry ? divisor : 0;
    quotient += stepQuotient + (carry ? 1 : 0);
  }
};

// floor(a / b) and its remainder for b > 0, given inverse = 1.0 / b. Below 2^50 the
// quotient from the double product is within one of the floor (two roundings of relative
// error 2^-53 each): one correction of the remainder makes it exact. Larger values take
// the integer division.
void floorDivide(std::int64_t a, std::int64_t b, double inverse, std::int64_t& quotient, std::int64_t& remainder) {
  constexpr std::int64_t kExact = std::int64_t{1} << 50;
  if (a == 0) {
    // A vertical edge's step.
    quotient = remainder = 0;
    return;
  }
  if (a > -kExact && a < kExact && b < kExact) {
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(a) * inverse);
    std::int64_t r = a - q * b;
    if (r < 0) {
      --q;
      r += b;
    } else if (r >= b) {
      ++q;
      r -= b;
    }
    quotient = q;
    remainder = r;
    return;
  }
  quotient = floorDiv(a, b);
  remainder = a - quotient * b;
}

// llround of a float, inline: the fraction is exact, since a float of 2^23 or more has none.
[[maybe_unused]] std::int64_t roundToNearest(float f) {
  const std::int64_t whole = static_cast<std::int64_t>(f);
  const float part = f - static_cast<float>(whole);
  return whole + (part >= 0.5f ? 1 : 0) - (part <= -0.5f ? 1 : 0);
}

// The rows of a triangle with snapped corners X, Y (sub-pixels, counter-clockwise on the
// screen) inside the scissor: emit(y, xl, xr) for each row that has pixels.
//
// Each edge, as the line dx * (py - yj) - dy * (px - xj) = 0 with the fill rule's bias,
// bounds the span from the left (dy < 0) or the right (dy > 0). Its bound is the floor
// of P(y) / |dy| for P(y) = dx * (py - yj) + dy * xj - bias, a value that grows by
// dx * kSub per row: the quotient and remainder are carried from row to row, so each
// edge divides twice per triangle, not on every row. A horizontal edge only keeps the
// rows where P(y) >= 0, which is a first or a last row.
template <class Emit>
[[gnu::always_inline]] inline void walkRows(const std::int64_t* X, const std::int64_t* Y, const Rect& s, Emit emit) {
  const std::int64_t yMinSub = std::min({Y[0], Y[1], Y[2]}), yMaxSub = std::max({Y[0], Y[1], Y[2]});
  const std::int64_t yStart = std::max<std::int64_t>(ceilDiv(yMinSub - kSub / 2, kSub), s.top);
  const std::int64_t yEnd = std::min<std::int64_t>(floorDiv(yMaxSub - kSub / 2, kSub), s.bottom - 1);
  if (yStart > yEnd) return;
  EdgeWalk left[2], right[2];
  int leftCount = 0, rightCount = 0;
  std::int64_t first = yStart, last = yEnd;
  const std::int64_t pyStart = yStart * kSub + kSub / 2;
  for (int e = 0; e < 3; ++e) {
    const int j = e, k = (e + 1) % 3;
    const std::int64_t dx = X[k] - X[j], dy = Y[k] - Y[j];
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    const std::int64_t bias = topLeft ? 0 : 1;
    const std::int64_t p = dx * (pyStart - Y[j]) + dy * X[j] - bias, step = dx * kSub;
    if (dy == 0) {
      if (step > 0 && p < 0) first = std::max(first, yStart + ceilDiv(-p, step));
      if (step < 0) {
        if (p < 0) return;
        last = std::min(last, yStart + floorDiv(p, -step));
      }
      continue;
    }
    EdgeWalk& w = dy < 0 ? left[leftCount++] : right[rightCount++];
    w.divisor = dy < 0 ? -dy : dy;
    const double inverse = 1.0 / static_cast<double>(w.divisor);
    floorDivide(p, w.divisor, inverse, w.quotient, w.remainder);
    floorDivide(step, w.divisor, inverse, w.stepQuotient, w.stepRemainder);
  }
  if (first > last) return;
  // Rows skipped at the top still move the edges on.
  for (std::int64_t y = yStart; y < first; ++y)
    for (EdgeWalk* w : {&left[0], &left[1], &right[0], &right[1]}) w->advance();

  // The rows, with the edges of each side held in locals. A triangle whose corners lie
  // inside the scissor's columns has every span inside them too: its rows need no clamp.
  auto rows = [&](auto lefts, auto rights, auto clip) {
    constexpr int kLefts = decltype(lefts)::value, kRights = decltype(rights)::value;
    constexpr bool kClip = decltype(clip)::value;
    EdgeWalk l[kLefts], r[kRights];
    std::copy(left, left + kLefts, l);
    std::copy(right, right + kRights, r);
    // In locals, as the spans' stores could otherwise alias them and make each row reload them.
    const std::int64_t rowFirst = first, rowLast = last, leftmost = s.left, rightmost = s.right - 1;
    for (std::int64_t y = rowFirst; y <= rowLast; ++y) {
      std::int64_t xl = kClip ? leftmost : std::numeric_limits<std::int64_t>::min();
      std::int64_t xr = kClip ? rightmost : std::numeric_limits<std::int64_t>::max();
      for (EdgeWalk& w : l) {
        xl = std::max(xl, -((w.quotient + kSub / 2) >> kSubBits));
        w.advance();
      }
      for (EdgeWalk& w : r) {
        xr = std::min(xr, (w.quotient - kSub / 2) >> kSubBits);
        w.advance();
      }
      if (xl > xr) continue;
      emit(static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr));
    }
  };
  auto sides = [&](auto clip) {
    using One = std::integral_constant<int, 1>;
    using Two = std::integral_constant<int, 2>;
    if (leftCount == 2)
      rows(Two{}, One{}, clip);
    else if (rightCount == 2)
      rows(One{}, Two{}, clip);
    else
      rows(One{}, One{}, clip);
  };
  const std::int64_t xMinSub = std::min({X[0], X[1], X[2]}), xMaxSub = std::max({X[0], X[1], X[2]});
  if (xMinSub >= std::int64_t{s.left} * kSub && xMaxSub <= std::int64_t{s.right} * kSub)
    sides(std::false_type{});
  else
    sides(std::true_type{});
}

// The corners in sub-pixels, rounded to nearest with halves away from zero; false when a
// corner is not finite or lies beyond kMaxCoordinate.
bool snapCorners(const RasterVertex* const* v, std::int64_t* X, std::int64_t* Y) {
#if defined(__SSE2__)
  // Six coordinates in two vectors: |c| <= kMaxCoordinate fails for NaN and infinities too,
  // and c * kSub then fits the 32-bit lanes.
  const __m128 a = _mm_setr_ps(v[0]->x, v[0]->y, v[1]->x, v[1]->y), b = _mm_setr_ps(v[2]->x, v[2]->y, 0.0f, 0.0f);
  const __m128 sign = _mm_set1_ps(-0.0f), limit = _mm_set1_ps(kMaxCoordinate);
  const __m128 inside = _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, a), limit), _mm_cmple_ps(_mm_andnot_ps(sign, b), limit));
  if (_mm_movemask_ps(inside) != 0xF) return false;
  auto round = [](__m128 c) {
    const __m128 scaled = _mm_mul_ps(c, _mm_set1_ps(static_cast<float>(kSub)));
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 part = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    // Masks are -1 where true: subtracting the first adds one, adding the second takes one.
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(part, _mm_set1_ps(0.5f)));
    const __m128i down = _mm_castps_si128(_mm_cmple_ps(part, _mm_set1_ps(-0.5f)));
    return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
  };
  alignas(16) std::int32_t r[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(r), round(a));
  _mm_store_si128(reinterpret_cast<__m128i*>(r + 4), round(b));
  for (int i = 0; i < 3; ++i) X[i] = r[2 * i], Y[i] = r[2 * i + 1];
  return true;
#else
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || std::fabs(v[i]->x) > kMaxCoordinate ||
        std::fabs(v[i]->y) > kMaxCoordinate)
      return false;
  for (int i = 0; i < 3; ++i) {
    X[i] = roundToNearest(v[i]->x * kSub);
    Y[i] = roundToNearest(v[i]->y * kSub);
  }
  return true;
#endif
}

std::uint16_t depthOf(float z) {
  // Written so that a depth that is not a number also lands inside the range.
  const float clamped = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
  return static_cast<std::uint16_t>(clamped * 65535.0f + 0.5f);
}

// The depth tests of the one-colour spans.
enum DepthCompare { kLess, kLessEqual, kAlways };

// The texture formats the span loops are made for, in the order of their texture kind:
// kind 1 + 2 * index + (bilinear ? 1 : 0); the last kind samples other formats as black.
constexpr PixelFormat kTextureFormats[] = {PixelFormat::RGB565, PixelFormat::RGB555, PixelFormat::ARGB4444,
                                           PixelFormat::ARGB1555, PixelFormat::Palette8};
constexpr int kFormatCount = static_cast<int>(std::size(kTextureFormats));
constexpr int kTextureKinds = 2 + 2 * kFormatCount;

// The texels of one format's rows as 0xAARRGGBB words into the bordered layout: row y of
// the picture at out + (y + 1) x pitch + 1, with the last column before the first and the
// first after the last, and the last row above the first and the first below the last.
template <PixelFormat F>
void spreadRows(const Surface& picture, std::uint32_t* out) {
  const int w = picture.width(), h = picture.height();
  const std::ptrdiff_t pitch = w + 2;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.row(y);
    std::uint32_t* line = out + (y + 1) * pitch + 1;
    for (int x = 0; x < w; ++x) {
      if constexpr (F == PixelFormat::Palette8) {
        line[x] = 0xFF000000u | (picture.palette()[row[x]] & 0xFFFFFF);
      } else {
        std::uint16_t p;
        std::memcpy(&p, row + 2 * x, sizeof p);
        line[x] = unpackPixel(F, p);
      }
    }
    line[-1] = line[w - 1];
    line[w] = line[0];
  }
  std::memcpy(out, out + h * pitch, static_cast<std::size_t>(pitch) * sizeof *out);
  std::memcpy(out + (h + 1) * pitch, out + pitch, static_cast<std::size_t>(pitch) * sizeof *out);
}

}  // namespace

const std::uint32_t* SpreadTexels::of(const Surface& picture) {
  const std::ptrdiff_t first = picture.width() + 3;  // texel (0, 0) inside the border
  if (_source == &picture && _revision == picture.revision()) return _lanes.empty() ? nullptr : _lanes.data() + first;
  _source = &picture;
  _revision = picture.revision();
  _lanes.clear();
  const PixelFormat format = picture.format();
  if (std::find(std::begin(kTextureFormats), std::end(kTextureFormats), format) == std::end(kTextureFormats))
    return nullptr;
  if (picture.width() <= 0 || picture.height() <= 0) return nullptr;
  _lanes.resize(static_cast<std::size_t>(picture.width() + 2) * static_cast<std::size_t>(picture.height() + 2));
  switch (format) {
    case PixelFormat::RGB565: spreadRows<PixelFormat::RGB565>(picture, _lanes.data()); break;
    case PixelFormat::RGB555: spreadRows<PixelFormat::RGB555>(picture, _lanes.data()); break;
    case PixelFormat::ARGB4444: spreadRows<PixelFormat::ARGB4444>(picture, _lanes.data()); break;
    case PixelFormat::ARGB1555: spreadRows<PixelFormat::ARGB1555>(picture, _lanes.data()); break;
    default: spreadRows<PixelFormat::Palette8>(picture, _lanes.data()); break;
  }
  return _lanes.data() + first;
}

Rasteriser::Rasteriser(const ImageView& target, ZBuffer* zbuffer, const RasterState& state)
    : _target(target), _zbuffer(zbuffer), _state(state), _targetIs565(target.format == PixelFormat::RGB565) {
  Rect& s = _state.scissor;
  s.left = std::max(s.left, 0);
  s.top = std::max(s.top, 0);
  s.right = std::min(s.right, target.width);
  s.bottom = std::min(s.bottom, target.height);
  if (_zbuffer) {
    s.right = std::min(s.right, _zbuffer->width());
    s.bottom = std::min(s.bottom, _zbuffer->height());
  }
  if (const Surface* t = _state.texture) {
    _texels = t->row(0);
    _texturePitch = t->pitch();
    _textureWidth = t->width();
    _textureHeight = t->height();
    _textureWidthF = static_cast<float>(_textureWidth);
    _textureHeightF = static_cast<float>(_textureHeight);
    _textureFormat = t->format();
    _palette = t->palette().data();
    const std::optional<std::uint32_t> key = t->colorKey();
    _keyed = _state.colourKey && key.has_value();
    _key = key ? static_cast<std::uint16_t>(*key) : 0;
    if (_state.linearFilter) _spread = _state.spreadTexels ? _state.spreadTexels : _ownSpread.of(*t);
    _spreadPitch = _textureWidth + 2;
    // Rows from -1 and the pitch must fit the 16-bit lanes of the index arithmetic.
    _bilinearLanes = _spread && !_keyed && _spreadPitch <= 0x7FFF && _textureHeight < 0x7FFF;
  }
  PixelSetup& p = _pixel;
  switch (_state.zFunc) {
    case 1: p.zBias = -0x20000; break;  // never
    case 2: p.zBias = 0; break;         // nearer
    case 4: p.zBias = 1; break;         // nearer or equal
    default: p.zBias = 0x20000; break;  // always
  }
  p.zWrite = _state.zWrite;
  p.specular = _state.specular;
  p.fog = _state.fog;
  p.fogRed = static_cast<int>((_state.fogColour >> 16) & 0xFF);
  p.fogGreen = static_cast<int>((_state.fogColour >> 8) & 0xFF);
  p.fogBlue = static_cast<int>(_state.fogColour & 0xFF);
  auto factor = [](std::uint32_t blend, int& base, int& slope) {
    switch (blend) {
      case 1: base = 0, slope = 0; break;
      case 2: base = 255, slope = 0; break;
      case 5: base = 0, slope = 1; break;
      case 6: base = 255, slope = -1; break;
      default: base = 255, slope = 0; break;
    }
  };
  factor(_state.sourceBlend, p.sourceBase, p.sourceSlope);
  factor(_state.destinationBlend, p.destinationBase, p.destinationSlope);
  // The factors are linear in alpha: their sum at 0 and at 255 bounds it.
  p.blendFitsWord = p.sourceBase + p.destinationBase <= 255 &&
                    p.sourceBase + p.destinationBase + 255 * (p.sourceSlope + p.destinationSlope) <= 255;
  p.textureAlpha = _state.texture && hasAlphaChannel(_state.texture->format());
  p.format = _targetIs565 ? PixelFormat::RGB565 : PixelFormat::RGB555;
  _depth = _state.zTest && _zbuffer;
  _rowEnd = _state.scissor.right;
  _varyingSpan = spanFor(false);
  _constantSpan = spanFor(true);
  auto use = [this](int k) { _used[_usedCount++] = k; };
  if (_depth) use(kZ);
  if (_state.texture) use(kRhw), use(kU), use(kV);
  for (int k = kRed; k <= kAlpha; ++k) use(k);
  if (_state.specular)
    for (int k = kSpecRed; k <= kSpecBlue; ++k) use(k);
  if (_state.fog) use(kFog);
}

template <PixelFormat F>
std::uint32_t Rasteriser::texel(int x, int y, std::uint16_t& raw) const {
  const std::uint8_t* row = _texels + static_cast<std::ptrdiff_t>(y) * _texturePitch;
  if constexpr (F == PixelFormat::Palette8) {
    raw = row[x];
    return 0xFF000000u | (_palette[raw] & 0xFFFFFF);
  } else {
    raw = reinterpret_cast<const std::uint16_t*>(row)[x];
    return unpackPixel(F, raw);
  }
}

template <PixelFormat F, bool kLinear>
[[gnu::always_inline]] inline std::uint32_t Rasteriser::sampleAs(float u, float v, bool& discard) const {
  const int w = _textureWidth, h = _textureHeight;
  const float wf = _textureWidthF, hf = _textureHeightF;
  u = wrapUnit(u);
  v = wrapUnit(v);
  const bool keyed = _keyed;
  std::uint32_t nearest = 0;
  if (!kLinear || keyed) {
    const int nx = std::min(static_cast<int>(u * wf), w - 1);
    const int ny = std::min(static_cast<int>(v * hf), h - 1);
    std::uint16_t raw = 0;
    nearest = texel<F>(nx, ny, raw);
    if (keyed && raw == _key) {
      discard = true;
      return 0;
    }
  }
  if constexpr (!kLinear) {
    return nearest;
  } else {
    const float fx = u * wf - 0.5f, fy = v * hf - 0.5f;
    // fx and fy lie in -0.5 .. size - 0.5: floors by truncation, one step wraps them.
    const int xf = floorSmall(fx), yf = floorSmall(fy);
    const int wx = static_cast<int>((fx - static_cast<float>(xf)) * 256.0f);
    const int wy = static_cast<int>((fy - static_cast<float>(yf)) * 256.0f);
    const int x0 = xf < 0 ? w - 1 : xf, y0 = yf < 0 ? h - 1 : yf;
    const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
    return bilinearTexel<F>(x0, x1, y0, y1, wx, wy, keyed, nearest);
  }
}

template <PixelFormat F>
[[gnu::always_inline]] inline std::uint32_t Rasteriser::bilinearTexel(int x0, int x1, int y0, int y1, int wx, int wy,
                                                                      bool keyed, std::uint32_t nearest) const {
  std::uint64_t c[4];
  if (keyed) {
    std::uint16_t r[4];
    c[0] = spreadChannels(texel<F>(x0, y0, r[0])), c[1] = spreadChannels(texel<F>(x1, y0, r[1]));
    c[2] = spreadChannels(texel<F>(x0, y1, r[2])), c[3] = spreadChannels(texel<F>(x1, y1, r[3]));
    // Keyed neighbours would bleed the key colour into the edge: use the kept texel.
    for (int k = 0; k < 4; ++k)
      if (r[k] == _key) c[k] = spreadChannels(nearest);
  } else {
    const std::uint32_t* top = _spread + static_cast<std::ptrdiff_t>(y0) * _spreadPitch;
    const std::uint32_t* bottom = _spread + static_cast<std::ptrdiff_t>(y1) * _spreadPitch;
    c[0] = spreadChannels(top[x0]), c[1] = spreadChannels(top[x1]);
    c[2] = spreadChannels(bottom[x0]), c[3] = spreadChannels(bottom[x1]);
  }
#if defined(__SSE2__)
  const __m128i lanes = bilinearLanes(c[0], c[1], c[2], c[3], wx, wy);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(packColours(lanes, lanes, lanes, lanes)));
#else
  const std::uint64_t top = c[0] * std::uint64_t(256 - wx) + c[1] * std::uint64_t(wx);
  const std::uint64_t bottom = c[2] * std::uint64_t(256 - wx) + c[3] * std::uint64_t(wx);
  // Along y the sums need 25 bits: blue and red, then green and alpha, in 32-bit lanes.
  constexpr std::uint64_t kLanes = 0x0000FFFF0000FFFFull, kHalf = 0x0000800000008000ull;
  const std::uint64_t ty = std::uint64_t(256 - wy), by = std::uint64_t(wy);
  const std::uint64_t br = ((top & kLanes) * ty + (bottom & kLanes) * by + kHalf) >> 16;
  const std::uint64_t ga = ((top >> 16 & kLanes) * ty + (bottom >> 16 & kLanes) * by + kHalf) >> 16;
  // Each lane now holds a value of at most 255.
  return std::uint32_t((br & 0xFF) | (ga & 0xFF) << 8 | (br >> 32 & 0xFF) << 16 | (ga >> 32 & 0xFF) << 24);
#endif
}

int DepthSteps::newRun(std::uint32_t bits, int count, std::uint32_t& delta) {
  // A positive normal z: inside its power-of-two interval the floats lie on an even grid,
  // so adding dz and rounding to nearest moves the bit pattern by one fixed integer step
  // for as long as the sums stay strictly inside the interval. The step is dz in units of
  // the grid, rounded; a dz of exactly half a unit more rounds to the even neighbour, which
  // is a fixed step only from an even pattern.
  if (bits < 0x00800000u || bits >= 0x7F800000u) return 0;
  const std::uint32_t exponent = bits >> 23;
  if (exponent != _exponent) {
    _exponent = exponent;
    const double units = double(_dz) * std::bit_cast<double>(std::uint64_t(150 - exponent + 1023) << 52);
    _usable = std::fabs(units) < 0x1p30;
    if (_usable) {
      const double whole = std::floor(units), part = units - whole;
      _step = static_cast<std::int64_t>(whole);
      _tie = part == 0.5;
      if (part > 0.5) ++_step;
      if (_tie) _step += _step & 1;
    }
  }
  if (!_usable || (_tie && (bits & 1) != 0)) return 0;
  delta = static_cast<std::uint32_t>(_step);
  const std::int64_t low = std::int64_t{exponent} << 23, high = std::int64_t{exponent + 1} << 23;
  const std::int64_t last = std::int64_t{bits} + (count - 1) * _step;
  if (last > low && last < high) return count;
  std::int64_t steps = count - 1;
  if (_step > 0) steps = std::min(steps, (high - 1 - bits) / _step);
  if (_step < 0) steps = std::min(steps, std::max<std::int64_t>(bits - low - 1, 0) / -_step);
  // A step of 0 from the interval's lowest float: a negative dz may round the sum down into
  // the finer grid below, while adding exactly 0 keeps every z.
  if (_step == 0 && bits == low && !(_dz >= 0.0f)) steps = 0;
  return static_cast<int>(steps + 1);
}

namespace {

// The depth of a positive float given by its bit pattern, as depthOf computes it.
std::uint16_t depthOfPositive(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  return static_cast<std::uint16_t>((value < 1.0f ? value : 1.0f) * 65535.0f + 0.5f);
}

#if defined(__SSE2__)
// Eight depths from positive floats given by bit patterns in two vectors: the same float
// multiply, add and truncation as depthOf, and 0 .. 65535 to 16 bits through the signed pack.
__m128i depthsOf8(__m128i low, __m128i high) {
  const __m128 one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(65535.0f), half = _mm_set1_ps(0.5f);
  const __m128i bias = _mm_set1_epi32(0x8000);
  const __m128 z0 = _mm_min_ps(_mm_castsi128_ps(low), one), z1 = _mm_min_ps(_mm_castsi128_ps(high), one);
  const __m128i d0 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z0, scale), half));
  const __m128i d1 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z1, scale), half));
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(d0, bias), _mm_sub_epi32(d1, bias)), _mm_set1_epi16(-0x8000));
}

__m128i firstLanes(std::uint32_t bits, std::uint32_t delta) {
  return _mm_setr_epi32(static_cast<int>(bits), static_cast<int>(bits + delta), static_cast<int>(bits + 2u * delta),
                        static_cast<int>(bits + 3u * delta));
}
#endif

// count copies of one 16-bit value. The vector of the value is made by the caller once per
// triangle: made from a 16-bit store per row it would stall on the store's forwarding.
struct Fill16 {
#if defined(__SSE2__)
  __m128i lanes;
#endif
  std::uint16_t value;
  explicit Fill16(std::uint16_t v) : value(v) {
#if defined(__SSE2__)
    lanes = _mm_set1_epi16(static_cast<short>(v));
#endif
  }
  [[gnu::always_inline]] void operator()(std::uint16_t* out, int count) const {
#if defined(__SSE2__)
    // Pieces from both ends that overlap in the middle, so that each width takes few branches.
    if (count >= 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lanes);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 8), lanes);
      for (int i = 8; i < count - 8; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lanes);
    } else if (count >= 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lanes);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count - 4), lanes);
    } else {
      const std::uint32_t pair = std::uint32_t{value} * 0x10001u;
      if (count >= 2) {
        std::memcpy(out, &pair, sizeof pair);
        std::memcpy(out + count - 2, &pair, sizeof pair);
      } else {
        *out = value;
      }
    }
#else
    std::fill(out, out + count, value);
#endif
  }
};

// The rows of a triangle with snapped corners X, Y filled with one 16-bit value.
void fillRows(const std::int64_t* X, const std::int64_t* Y, const Rect& scissor, const ImageView& target,
              std::uint16_t value) {
  const Fill16 values(value);
  walkRows(X, Y, scissor, [values, target](int y, int xl, int xr) { values(target.row16(y) + xl, xr - xl + 1); });
}

// The depths of n pixels whose bit patterns step by delta from bits.
void depthsOf(std::uint32_t bits, std::uint32_t delta, int n, std::uint16_t* out) {
  int j = 0;
#if defined(__SSE2__)
  const __m128i step4 = _mm_set1_epi32(static_cast<int>(delta * 4u));
  __m128i lanes = firstLanes(bits, delta);
  for (; j + 8 <= n; j += 8) {
    const __m128i next = _mm_add_epi32(lanes, step4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), depthsOf8(lanes, next));
    lanes = _mm_add_epi32(next, step4);
  }
#endif
  for (; j < n; ++j) out[j] = depthOfPositive(bits + std::uint32_t(j) * delta);
}

// One colour at one depth over a span of n pixels: every pixel compares the same value.
// With room, the row has space for whole eights past the span's end.
template <int kCompare, bool kWrite>
[[gnu::always_inline]] inline void constantDepthSpan(std::uint16_t* out, std::uint16_t* zs, int n, bool room,
                                                    const Fill16& depths, const Fill16& colours) {
  const std::uint16_t depth = depths.value, colour = colours.value;
  if constexpr (kCompare == kAlways) {
    colours(out, n);
    if constexpr (kWrite) depths(zs, n);
    return;
  }
  auto passes = [](std::uint16_t d, std::uint16_t old) { return kCompare == kLess ? d < old : d <= old; };
  int i = 0;
#if defined(__SSE2__)
  const __m128i fill = colours.lanes, near = depths.lanes;
  const __m128i zero = _mm_setzero_si128();
  // Tests and writes eight pixels from j; lanes from `keep` on are written back as they were.
  auto eight = [&](int j, __m128i keep) {
    __m128i* pixels = reinterpret_cast<__m128i*>(out + j);
    __m128i* cells = reinterpret_cast<__m128i*>(zs + j);
    const __m128i old = _mm_loadu_si128(cells);
    __m128i pass = kCompare == kLess
                       ? _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(old, near), zero), _mm_set1_epi16(-1))
                       : _mm_cmpeq_epi16(_mm_subs_epu16(near, old), zero);
    pass = _mm_andnot_si128(keep, pass);
    const __m128i before = _mm_loadu_si128(pixels);
    _mm_storeu_si128(pixels, _mm_or_si128(_mm_and_si128(pass, fill), _mm_andnot_si128(pass, before)));
    if constexpr (kWrite) _mm_storeu_si128(cells, _mm_or_si128(_mm_and_si128(pass, near), _mm_andnot_si128(pass, old)));
  };
  if (room) {
    // Room in the row for whole eights: the last one leaves the pixels past the span as they were.
    static constexpr std::int16_t kLaneIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneIndex));
    for (; i + 8 < n; i += 8) eight(i, zero);
    eight(i, _mm_cmpgt_epi16(index, _mm_set1_epi16(static_cast<short>(n - i - 1))));
    return;
  }
  for (; i + 8 <= n; i += 8) eight(i, zero);
#endif
  for (; i < n; ++i)
    if (passes(depth, zs[i])) {
      out[i] = colour;
      if constexpr (kWrite) zs[i] = depth;
    }
}

}  // namespace

void allowAvx2Spans(bool allow) { avx2Allowed.store(allow, std::memory_order_relaxed); }
void allowAvx512Spans(bool allow) { avx512Allowed.store(allow, std::memory_order_relaxed); }

float depthRun(float z, float dz, int count, std::uint16_t* out) {
  DepthSteps steps(dz);
  return steps.fill(z, dz, count, out);
}

float DepthSteps::fill(float z, float dz, int count, std::uint16_t* out) {
  int i = 0;
  while (i < count) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(z);
    std::uint32_t delta = 0;
    const int n = run(bits, count - i, delta);
    if (n == 0) {
      out[i++] = depthOf(z);
      z += dz;
      continue;
    }
    depthsOf(bits, delta, n, out + i);
    i += n;
    z = std::bit_cast<float>(bits + std::uint32_t(n - 1) * delta) + dz;
  }
  return z;
}

template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
inline void Rasteriser::shadeAs(std::uint16_t* pixel, std::uint16_t* zcell, std::uint16_t depth, const float* a,
                                const PixelSetup& p) {
  shadeWith<kDepth, kBlend, kVaryingColour, kTexture>(pixel, zcell, depth, a, p, [&](bool& discard) -> std::uint32_t {
    constexpr int kFormatIndex = (kTexture - 1) / 2;
    if constexpr (kTexture != 0 && kFormatIndex < kFormatCount) {
      float u = a[kU], v = a[kV];
      if (_state.perspective && a[kRhw] > 0) {
        u /= a[kRhw];
        v /= a[kRhw];
      }
      return sampleAs<kTextureFormats[kFormatIndex], (kTexture - 1) % 2 == 1>(u, v, discard);
    } else {
      return 0;
    }
  });
}

template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture, typename Sample>
[[gnu::always_inline]] inline void Rasteriser::shadeWith(std::uint16_t* pixel, std::uint16_t* zcell,
                                                         std::uint16_t depth, const float* a, const PixelSetup& p,
                                                         Sample&& sample) {
  if constexpr (kDepth) {
    if (!(int{depth} < int{*zcell} + p.zBias)) return;
  }

  int r, g, b, alpha;
  if constexpr (kVaryingColour) {
    r = toByte(a[kRed]), g = toByte(a[kGreen]), b = toByte(a[kBlue]), alpha = toByte(a[kAlpha]);
  } else {
    r = p.red, g = p.green, b = p.blue, alpha = p.alpha;
  }
  if constexpr (kTexture != 0) {
    bool discard = false;
    const std::uint32_t texel = sample(discard);
    if (discard) return;
  r = mul255(r, (texel >> 16) & 0xFF);
    g = mul255(g, (texel >> 8) & 0xFF);
    b = mul255(b, texel & 0xFF);
    if (p.textureAlpha) alpha = static_cast<int>(texel >> 24);
  }
  if (p.specular) {
    r = std::min(255, r + toByte(a[kSpecRed]));
    g = std::min(255, g + toByte(a[kSpecGreen]));
    b = std::min(255, b + toByte(a[kSpecBlue]));
  }
  if (p.fog) {
    const int f = toByte(std::clamp(a[kFog], 0.0f, 1.0f) * 255.0f);
    r = (r * f + p.fogRed * (255 - f) + 127) / 255;
    g = (g * f + p.fogGreen * (255 - f) + 127) / 255;
    b = (b * f + p.fogBlue * (255 - f) + 127) / 255;
  }
  if constexpr (kBlend) {
    const int sf = p.sourceBase + p.sourceSlope * alpha, df = p.destinationBase + p.destinationSlope * alpha;
    const std::uint32_t dst = unpackPixel(p.format, *pixel);
    r = std::min(255, (r * sf + int((dst >> 16) & 0xFF) * df + 127) / 255);
    g = std::min(255, (g * sf + int((dst >> 8) & 0xFF) * df + 127) / 255);
    b = std::min(255, (b * sf + int(dst & 0xFF) * df + 127) / 255);
  }
  *pixel = packPixel(p.format, 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b));
  if constexpr (kDepth) {
    if (p.zWrite) *zcell = depth;
  }
}

#if defined(__SSE2__)
namespace {

// floorSmall of four floats; lanes of magnitude 2^31 or more give no meaningful value.
[[gnu::always_inline]] inline __m128i floorLanes(__m128 f) {
  const __m128i whole = _mm_cvttps_epi32(f);
  return _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), f)));
}

// wrapUnit of four floats.
[[gnu::always_inline]] inline __m128 wrapLanes(__m128 u) {
  const __m128 inRange = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), u), _mm_set1_ps(0x1p23f));
  return _mm_and_ps(inRange, _mm_sub_ps(u, _mm_cvtepi32_ps(floorLanes(u))));
}

[[gnu::always_inline]] inline __m128i selectLanes(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The bilinear taps along one axis of four coordinates wrapped into 0 .. 1, as sampleAs
// finds them: the first texel, the next one (wrapping at size) and the weight in 256ths.
void tapLanes(__m128 unit, float sizeF, int size, std::int32_t* first, std::int32_t* next, std::int32_t* weight) {
  const __m128 f = _mm_sub_ps(_mm_mul_ps(unit, _mm_set1_ps(sizeF)), _mm_set1_ps(0.5f));
  const __m128i whole = floorLanes(f);
  const __m128i w = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(whole)), _mm_set1_ps(256.0f)));
  const __m128i sizeLanes = _mm_set1_epi32(size);
  const __m128i t0 = selectLanes(_mm_cmplt_epi32(whole, _mm_setzero_si128()), _mm_sub_epi32(sizeLanes, _mm_set1_epi32(1)), whole);
  const __m128i t1 = _mm_add_epi32(t0, _mm_set1_epi32(1));
  _mm_store_si128(reinterpret_cast<__m128i*>(first), t0);
  _mm_store_si128(reinterpret_cast<__m128i*>(next), _mm_andnot_si128(_mm_cmpeq_epi32(t1, sizeLanes), t1));
  _mm_store_si128(reinterpret_cast<__m128i*>(weight), w);
}

}  // namespace

namespace {

// toByte of four floats.
[[gnu::always_inline]] inline __m128i toByteLanes(__m128 v) {
  const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps()));
  const __m128i full = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(255.0f)));
  const __m128i rounded = _mm_and_si128(above, _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f))));
  return selectLanes(full, _mm_set1_epi32(255), rounded);
}

// In 16-bit lanes: x / 255 rounded down, exact over 0 .. 65535.
[[gnu::always_inline]] inline __m128i divide255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Eight bytes from two vectors of four 32-bit lanes of 0 .. 255, one to each 16-bit lane.
[[gnu::always_inline]] inline __m128i eightWords(__m128i low, __m128i high) { return _mm_packs_epi32(low, high); }

// The fog bytes of four fog values, as shadeWith finds them.
[[gnu::always_inline]] inline __m128i fogBytes(__m128 fog) {
  const __m128 unit = _mm_min_ps(_mm_max_ps(fog, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return toByteLanes(_mm_mul_ps(unit, _mm_set1_ps(255.0f)));
}

}  // namespace

namespace {

// The channels of eight target pixels, one to each 16-bit lane, widened to 8 bits as
// unpackPixel widens them.
[[gnu::always_inline]] inline void targetChannels(__m128i under, bool is565, __m128i& red, __m128i& green,
                                                  __m128i& blue) {
  const __m128i five = _mm_set1_epi16(0x1F);
  auto widen5 = [](__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); };
  // In 565 red is the top five bits and green the six below, shifted up to the top first.
  red = widen5(is565 ? _mm_srli_epi16(under, 11) : _mm_and_si128(_mm_srli_epi16(under, 10), five));
  green = is565 ? [&] {
    const __m128i g6 = _mm_srli_epi16(_mm_slli_epi16(under, 5), 10);
    return _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
  }() : widen5(_mm_and_si128(_mm_srli_epi16(under, 5), five));
  blue = widen5(_mm_and_si128(under, five));
}

// Eight target pixels from their channels, one to each 16-bit lane, as packPixel packs
// them: each channel's top bits in place ((c >> 3) << 11 is (c & 0xF8) << 8, and so on).
[[gnu::always_inline]] inline __m128i targetPixels(__m128i r, __m128i g, __m128i b, bool is565) {
  const __m128i top5 = _mm_set1_epi16(0xF8);
  return is565 ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, top5), 8),
                                           _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
                              _mm_srli_epi16(b, 3))
               : _mm_or_si128(
                     _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, top5), 7), _mm_slli_epi16(_mm_and_si128(g, top5), 2)),
                     _mm_srli_epi16(b, 3));
}

// The rest of shadeWith for eight pixels of one colour, one to each 16-bit lane: the
// texel's channels, the specular and fog bytes where the setup adds them, and the target
// pixels under them for a blend; gives the target pixels. The same integer steps, every
// product and sum within 16 bits: a blend's factors add up to at most 255 here, so its
// sums need no clamp.
template <bool kBlend, typename Setup>
[[gnu::always_inline]] inline __m128i shadeEight(__m128i tr, __m128i tg, __m128i tb, __m128i ta,
                                                const __m128i* specular, __m128i fog, __m128i under,
                                                const Setup& p) {
  const __m128i half = _mm_set1_epi16(127), full = _mm_set1_epi16(255);
  auto modulate = [&](int c, __m128i t) {
    return divide255(_mm_add_epi16(_mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(c)), t), half));
  };
  __m128i r = modulate(p.red, tr), g = modulate(p.green, tg), b = modulate(p.blue, tb);
  if (p.specular) {
    r = _mm_min_epi16(full, _mm_add_epi16(r, specular[0]));
    g = _mm_min_epi16(full, _mm_add_epi16(g, specular[1]));
    b = _mm_min_epi16(full, _mm_add_epi16(b, specular[2]));
  }
  if (p.fog) {
    const __m128i rest = _mm_sub_epi16(full, fog);
    auto mix = [&](__m128i c, int fogChannel) {
      const __m128i fogged = _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(fogChannel)), rest);
      return divide255(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, fog), fogged), half));
    };
    r = mix(r, p.fogRed), g = mix(g, p.fogGreen), b = mix(b, p.fogBlue);
  }
  const bool is565 = p.format == PixelFormat::RGB565;
  if constexpr (kBlend) {
    const __m128i alpha = p.textureAlpha ? ta : _mm_set1_epi16(static_cast<short>(p.alpha));
    auto factor = [&](int base, int slope) {
      const __m128i lanes = _mm_set1_epi16(static_cast<short>(base));
      return slope > 0 ? _mm_add_epi16(lanes, alpha) : slope < 0 ? _mm_sub_epi16(lanes, alpha) : lanes;
    };
    const __m128i sf = factor(p.sourceBase, p.sourceSlope), df = factor(p.destinationBase, p.destinationSlope);
    __m128i dr, dg, db;
    targetChannels(under, is565, dr, dg, db);
    auto blend = [&](__m128i c, __m128i below) {
      return divide255(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, sf), _mm_mullo_epi16(below, df)), half));
    };
    r = blend(r, dr), g = blend(g, dg), b = blend(b, db);
  }
  return targetPixels(r, g, b, is565);
}

// Up to four pixels of one colour from their texels (0xAARRGGBB in 32-bit lanes), depths,
// specular and fog lanes; pass holds the pixels that passed the depth test.
template <bool kDepth, bool kBlend, typename Setup>
[[gnu::always_inline]] inline void shadeFour(std::uint16_t* pixel, std::uint16_t* zcell, int count, int pass,
                                             __m128i depth, __m128i t, const __m128* specular, __m128 fog,
                                             const Setup& p) {
  const __m128i byte = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
  auto channel = [&](int shift) { return eightWords(_mm_and_si128(_mm_srli_epi32(t, shift), byte), zero); };
  __m128i specularBytes[3] = {};
  if (p.specular)
    for (int k = 0; k < 3; ++k) specularBytes[k] = eightWords(toByteLanes(specular[k]), zero);
  const __m128i fogLanes = p.fog ? eightWords(fogBytes(fog), zero) : zero;
  const __m128i under = _mm_setr_epi16(static_cast<short>(pixel[0]), count > 1 ? static_cast<short>(pixel[1]) : 0,
                                       count > 2 ? static_cast<short>(pixel[2]) : 0,
                                       count > 3 ? static_cast<short>(pixel[3]) : 0, 0, 0, 0, 0);
  alignas(16) std::uint16_t out[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(out),
                  shadeEight<kBlend>(channel(16), channel(8), channel(0), channel(24), specularBytes,
                                     fogLanes, under, p));
  alignas(16) std::int32_t depths[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(depths), depth);
  for (int j = 0; j < count; ++j) {
    if (!(pass & (1 << j))) continue;
    pixel[j] = out[j];
    if constexpr (kDepth) {
      if (p.zWrite) zcell[j] = static_cast<std::uint16_t>(depths[j]);
    }
  }
}

// Lane j holds the value at the j-th pixel from here: j additions of the step to the first.
[[gnu::always_inline]] inline __m128 stepLanes(float first, float step) {
  const float second = first + step, third = second + step;
  return _mm_setr_ps(first, second, third, third + step);
}

// Each lane four pixels on: four more additions of the step, so that every lane takes the
// same float additions in the same order as one pixel at a time.
[[gnu::always_inline]] inline __m128 advanceLanes(__m128 lanes, __m128 step) {
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(lanes, step), step), step), step);
}

// The nearest texel along one axis of four coordinates wrapped into 0 .. 1, as sampleAs
// finds it.
void nearestLanes(__m128 unit, float sizeF, int size, std::int32_t* texel) {
  const __m128i n = _mm_cvttps_epi32(_mm_mul_ps(unit, _mm_set1_ps(sizeF)));
  const __m128i last = _mm_set1_epi32(size - 1);
  _mm_store_si128(reinterpret_cast<__m128i*>(texel), selectLanes(_mm_cmpgt_epi32(n, last), last, n));
}

}  // namespace

template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
void Rasteriser::texturedSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
  constexpr PixelFormat F = kTextureFormats[(kTexture - 1) / 2];
  constexpr bool kLinear = (kTexture - 1) % 2 == 1;
  const bool keyed = _keyed;
  const std::uint16_t key = _key;
  float a[kCount], d[kCount];
  std::copy(values, values + kCount, a);
  std::copy(step, step + kCount, d);
  const bool specular = p.specular, fog = p.fog, perspective = _state.perspective;
  // Four at a time to the end: a nearest texture, one colour, and a blend whose sums fit
  // 16 bits (one-colour bilinear spans take eightSpan).
  const bool four = !kLinear && !kVaryingColour && (!kBlend || p.blendFitsWord);
  std::uint16_t* pixel = _target.row16(y);
  std::uint16_t* zrow = kDepth ? _zbuffer->row(y) : nullptr;
  __m128 zLanes = stepLanes(a[kZ], d[kZ]), rhwLanes = stepLanes(a[kRhw], d[kRhw]);
  __m128 uLanes = stepLanes(a[kU], d[kU]), vLanes = stepLanes(a[kV], d[kV]);
  const __m128 zStep = _mm_set1_ps(d[kZ]), rhwStep = _mm_set1_ps(d[kRhw]), uStep = _mm_set1_ps(d[kU]),
               vStep = _mm_set1_ps(d[kV]);
  __m128 specularLanes[3] = {}, specularSteps[3] = {}, fogLanes = _mm_setzero_ps(), fogStep = _mm_setzero_ps();
  if (four && specular) {
    for (int k = 0; k < 3; ++k)
      specularLanes[k] = stepLanes(a[kSpecRed + k], d[kSpecRed + k]), specularSteps[k] = _mm_set1_ps(d[kSpecRed + k]);
  }
  if (four && fog) fogLanes = stepLanes(a[kFog], d[kFog]), fogStep = _mm_set1_ps(d[kFog]);
  for (int x = xl; x <= xr; x += 4) {
    const int m = std::min(4, xr - x + 1);
    __m128 u = uLanes, v = vLanes;
    if (perspective) {
      const __m128 divide = _mm_cmpgt_ps(rhwLanes, _mm_setzero_ps());
      u = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(u, rhwLanes)), _mm_andnot_ps(divide, u));
      v = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(v, rhwLanes)), _mm_andnot_ps(divide, v));
    }
    alignas(16) std::int32_t x0[4], x1[4] = {}, wx[4] = {}, y0[4], y1[4] = {}, wy[4] = {}, depth[4] = {};
    if constexpr (kLinear) {
      tapLanes(wrapLanes(u), _textureWidthF, _textureWidth, x0, x1, wx);
      tapLanes(wrapLanes(v), _textureHeightF, _textureHeight, y0, y1, wy);
    } else {
      nearestLanes(wrapLanes(u), _textureWidthF, _textureWidth, x0);
      nearestLanes(wrapLanes(v), _textureHeightF, _textureHeight, y0);
    }
    // The texel at lane j; false for a keyed one, which leaves its pixel as it was.
    auto sample = [&](int j, std::uint32_t& out) {
      if constexpr (kLinear) {
        out = bilinearTexel<F>(x0[j], x1[j], y0[j], y1[j], wx[j], wy[j], false, 0);
        return true;
      } else {
        std::uint16_t raw = 0;
        out = texel<F>(x0[j], y0[j], raw);
        return !(keyed && raw == key);
      }
    };
    __m128i depthLanes = _mm_setzero_si128();
    if constexpr (kDepth) {
      // depthOf of four depths: 0 below 0 and for what is not a number, 1 from 1 up.
      const __m128 clamped =
          _mm_and_ps(_mm_cmpgt_ps(zLanes, _mm_setzero_ps()), _mm_min_ps(zLanes, _mm_set1_ps(1.0f)));
      depthLanes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
      _mm_store_si128(reinterpret_cast<__m128i*>(depth), depthLanes);
    }
    zLanes = advanceLanes(zLanes, zStep), rhwLanes = advanceLanes(rhwLanes, rhwStep);
    uLanes = advanceLanes(uLanes, uStep), vLanes = advanceLanes(vLanes, vStep);
    if (four) {
      int pass = 0;
      std::uint32_t texel[4] = {};
      for (int j = 0; j < m; ++j) {
        if ((!kDepth || depth[j] < int{zrow[x + j]} + p.zBias) && sample(j, texel[j])) pass |= 1 << j;
      }
      const __m128i t = _mm_setr_epi32(static_cast<int>(texel[0]), static_cast<int>(texel[1]),
                                       static_cast<int>(texel[2]), static_cast<int>(texel[3]));
      if (pass != 0) {
        shadeFour<kDepth, kBlend>(pixel + x, kDepth ? zrow + x : nullptr, m, pass, depthLanes, t, specularLanes,
                                  fogLanes, p);
      }
      if (specular) {
        for (int k = 0; k < 3; ++k) specularLanes[k] = advanceLanes(specularLanes[k], specularSteps[k]);
      }
      if (fog) fogLanes = advanceLanes(fogLanes, fogStep);
      continue;
    }
    for (int j = 0; j < m; ++j) {
      shadeWith<kDepth, kBlend, kVaryingColour, kTexture>(
          pixel + x + j, kDepth ? zrow + x + j : nullptr, static_cast<std::uint16_t>(depth[j]), a, p,
          [&](bool& discard) {
            std::uint32_t out = 0;
            discard = !sample(j, out);
            return out;
          });
      if constexpr (kVaryingColour) {
        for (int k = kRed; k <= kAlpha; ++k) a[k] += d[k];
      }
      if (specular) {
        for (int k = kSpecRed; k <= kSpecBlue; ++k) a[k] += d[k];
      }
      if (fog) a[kFog] += d[kFog];
    }
  }
}

namespace {

// The depths of eight pixels from their z in two vectors, as depthOf gives them: 0 below
// 0 and for what is not a number, 1 from 1 up; 0 .. 65535 to 16 bits through the signed pack.
[[gnu::always_inline]] inline __m128i depthsOfLanes(__m128 low, __m128 high) {
  auto depths = [](__m128 z) {
    const __m128 clamped = _mm_and_ps(_mm_cmpgt_ps(z, _mm_setzero_ps()), _mm_min_ps(z, _mm_set1_ps(1.0f)));
    return _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f))),
                         _mm_set1_epi32(0x8000));
  };
  return _mm_xor_si128(_mm_packs_epi32(depths(low), depths(high)), _mm_set1_epi16(-0x8000));
}

// The first texel of the bilinear taps along one axis of four coordinates wrapped into
// 0 .. 1 (from -1 to size - 1: the bordered texels take the wrap) and the weight of the
// next one in 256ths, as sampleAs finds them.
[[gnu::always_inline]] inline void bilinearTaps(__m128 unit, __m128 size, __m128i& first, __m128i& weight) {
  const __m128 f = _mm_sub_ps(_mm_mul_ps(unit, size), _mm_set1_ps(0.5f));
  first = floorLanes(f);
  weight = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(first)), _mm_set1_ps(256.0f)));
}

// Eight weights in 16-bit lanes as four vectors, one to each pair of pixels: the weight of
// pixel 2k in the four low lanes of vector k, that of pixel 2k + 1 in the four high ones.
[[gnu::always_inline]] inline void weightPairs(__m128i weights, __m128i* out) {
  const __m128i low = _mm_unpacklo_epi16(weights, weights), high = _mm_unpackhi_epi16(weights, weights);
  out[0] = _mm_unpacklo_epi32(low, low), out[1] = _mm_unpackhi_epi32(low, low);
  out[2] = _mm_unpacklo_epi32(high, high), out[3] = _mm_unpackhi_epi32(high, high);
}

// The bilinear weighing of two pixels' taps, top (the top left and right texels of the
// first pixel, then of the second) and bottom, by the weight pairs of the left, right, top
// and bottom texels: the four channels of each pixel in 16-bit lanes, blue lowest. Along x
// each sum stays within 16 bits (at most 255 x 256); along y each channel is
// (upper x top + lower x bottom + 2^15) / 2^16, the products' low and high halves summed
// apart with the carry of the low halves.
[[gnu::always_inline]] inline __m128i bilinearPair(__m128i top, __m128i bottom, __m128i left, __m128i right, __m128i upperWeight,
                     __m128i lowerWeight) {
  const __m128i zero = _mm_setzero_si128();
  auto row = [&](__m128i taps) {
    // The first texels of both pixels, then the second ones.
    const __m128i sorted = _mm_shuffle_epi32(taps, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sorted, zero), left),
                         _mm_mullo_epi16(_mm_unpackhi_epi8(sorted, zero), right));
  };
  const __m128i upper = row(top), lower = row(bottom);
  const __m128i upperLow = _mm_mullo_epi16(upper, upperWeight), lowerLow = _mm_mullo_epi16(lower, lowerWeight);
  const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(upper, upperWeight), _mm_mulhi_epu16(lower, lowerWeight));
  const __m128i low = _mm_add_epi16(upperLow, lowerLow);
  // -1 where the low halves did not carry, 0 where they did: the carry is this plus one.
  const __m128i noCarry = _mm_cmpeq_epi16(_mm_adds_epu16(upperLow, lowerLow), low);
  const __m128i rounded = _mm_add_epi16(_mm_srli_epi16(low, 15), _mm_sub_epi16(noCarry, _mm_set1_epi16(-1)));
  return _mm_add_epi16(high, rounded);
}

// The taps of eight pixels whose top left texels lie first and first4 (pixels 0 to 3, then
// 4 to 7) on from texels, the top left corner of the bordered texels, so that no index is
// negative: the upper two texels of pixels 2k and 2k + 1 in top[k], the lower in bottom[k].
// Returns whether every tap is clear.
[[gnu::always_inline]] inline bool loadTaps(const std::uint32_t* texels, std::ptrdiff_t pitch, __m128i firstLanes,
                                            __m128i firstLanes4, __m128i* top, __m128i* bottom) {
  alignas(16) std::uint32_t first[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(first), firstLanes);
  _mm_store_si128(reinterpret_cast<__m128i*>(first + 4), firstLanes4);
  const std::uint32_t* const below = texels + pitch;
  // Two texels of one pixel to the low half, of the other to the high half.
  auto pair = [](const std::uint32_t* a, const std::uint32_t* b) {
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(b)));
  };
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t a = first[2 * k], b = first[2 * k + 1];
    top[k] = pair(texels + a, texels + b);
    bottom[k] = pair(below + a, below + b);
  }
  __m128i taps = _mm_or_si128(top[0], bottom[0]);
  for (int k = 1; k < 4; ++k) taps = _mm_or_si128(taps, _mm_or_si128(top[k], bottom[k]));
  const __m128i alpha = _mm_and_si128(taps, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}

// The bilinear weighing of eight pixels from their taps (loadTaps) by their right column and
// lower row weights: blue and green of the eight pixels (the first four in the low half, as
// each texel vector holds them), then red and alpha, in out[0] (blue, green of pixels 0 to
// 3), out[1] (the same of 4 to 7), out[2] and out[3]. Returns true, weighing nothing, when
// clearKeeps and every tap is clear.
[[gnu::always_inline]] inline bool weighEight(const std::uint32_t* texels, std::ptrdiff_t pitch, __m128i first,
                                              __m128i first4, bool clearKeeps, __m128i right, __m128i lower,
                                              __m128i* out) {
  __m128i top[4], bottom[4];
  if (loadTaps(texels, pitch, first, first4, top, bottom) && clearKeeps) return true;
  const __m128i whole = _mm_set1_epi16(256);
  __m128i leftPairs[4], rightPairs[4], topPairs[4], bottomPairs[4];
  weightPairs(_mm_sub_epi16(whole, right), leftPairs);
  weightPairs(right, rightPairs);
  weightPairs(_mm_sub_epi16(whole, lower), topPairs);
  weightPairs(lower, bottomPairs);
  __m128i texel[4];
  for (int k = 0; k < 4; ++k)
    texel[k] = bilinearPair(top[k], bottom[k], leftPairs[k], rightPairs[k], topPairs[k], bottomPairs[k]);
  // Pixel pairs of four channels to one channel of eight pixels each.
  const __m128i t0 = _mm_unpacklo_epi16(texel[0], texel[1]), t1 = _mm_unpackhi_epi16(texel[0], texel[1]);
  const __m128i t2 = _mm_unpacklo_epi16(texel[2], texel[3]), t3 = _mm_unpackhi_epi16(texel[2], texel[3]);
  out[0] = _mm_unpacklo_epi16(t0, t1), out[2] = _mm_unpackhi_epi16(t0, t1);
  out[1] = _mm_unpacklo_epi16(t2, t3), out[3] = _mm_unpackhi_epi16(t2, t3);
  return false;
}

// Weights of pixels 0 to 3 in the low half, 4 to 7 in the high one, each spread to its four
// channels: pairs 0 and 2 from the unpack of the low words, 1 and 3 from that of the high.
[[gnu::target("avx2"), gnu::always_inline]] inline void spreadWide(__m128i w, __m256i& even, __m256i& odd) {
  const __m256i halves = _mm256_permute4x64_epi64(_mm256_castsi128_si256(w), _MM_SHUFFLE(1, 1, 0, 0));
  const __m256i words = _mm256_unpacklo_epi16(halves, halves);
  even = _mm256_unpacklo_epi32(words, words), odd = _mm256_unpackhi_epi32(words, words);
}

// One texel row of two pixel pairs weighed along x, as bilinearPair's row does.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wideRow(__m256i taps, __m256i left, __m256i right) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sorted = _mm256_shuffle_epi32(taps, _MM_SHUFFLE(3, 1, 2, 0));
  return _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sorted, zero), left),
                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(sorted, zero), right));
}

// What weighEightWide and shadeEightWide read of the setup, made once per span: constants,
// the colour, the fog colour and the blend factors' bases and slopes in the lanes of the
// channels they meet.
struct WideShade {
  __m256i half, full, divisor, one, whole;
  __m256i colourBlueGreen, colourRedAlpha, fogBlueGreen, fogRedAlpha;
  __m256i sourceBase, sourceSlope, destinationBase, destinationSlope, alpha;
  bool specular, fog, textureAlpha, is565;

  template <typename Setup>
  [[gnu::target("avx2")]] void of(const Setup& p) {
    half = _mm256_set1_epi16(127), full = _mm256_set1_epi16(255);
    divisor = _mm256_set1_epi16(static_cast<short>(0x8081));
    // Hidden from the compiler, which would otherwise build these constants anew in every
    // pass of the loop: as values it does not know it keeps them in registers or on the stack.
    one = _mm256_set1_epi16(1), whole = _mm256_set1_epi16(256);
    asm("" : "+x"(half), "+x"(full), "+x"(divisor), "+x"(one), "+x"(whole));
    colourBlueGreen = pair(p.blue, p.green), colourRedAlpha = pair(p.red, 255);
    fogBlueGreen = pair(p.fogBlue, p.fogGreen), fogRedAlpha = pair(p.fogRed, 0);
    sourceBase = _mm256_set1_epi16(static_cast<short>(p.sourceBase));
    sourceSlope = _mm256_set1_epi16(static_cast<short>(p.sourceSlope));
    destinationBase = _mm256_set1_epi16(static_cast<short>(p.destinationBase));
    destinationSlope = _mm256_set1_epi16(static_cast<short>(p.destinationSlope));
    alpha = _mm256_set1_epi16(static_cast<short>(p.alpha));
    specular = p.specular, fog = p.fog, textureAlpha = p.textureAlpha, is565 = p.format == PixelFormat::RGB565;
  }
  // low in the lanes of the low half, high in those of the high one.
  [[gnu::target("avx2")]] static __m256i pair(int low, int high) {
    return _mm256_set_m128i(_mm_set1_epi16(static_cast<short>(high)), _mm_set1_epi16(static_cast<short>(low)));
  }
  // (a x b + c x d + 127) / 255 in each 16-bit lane.
  [[gnu::target("avx2")]] __m256i mix(__m256i a, __m256i b, __m256i c, __m256i d) const {
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_mullo_epi16(c, d)), half);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, divisor), 7);
  }
};

// The channels of eight texels in two 256-bit registers, one pixel to each 16-bit lane:
// blue in the low half of blueGreen and green in the high one, red and alpha so in redAlpha.
struct WideChannels {
  __m256i blueGreen, redAlpha;
  // Those of a white texel, which leaves the colour as it is.
  [[gnu::target("avx2")]] void white() { blueGreen = redAlpha = _mm256_set1_epi16(255); }
};

// The same weighing in 256-bit registers, pixel pairs 0 and 2 in one, 1 and 3 in the other:
// every step works within 128-bit halves, so each half does what weighEight does to its pair.
// Gives the eight pixels' channels in out.
[[gnu::target("avx2")]] inline bool weighEightWide(const std::uint32_t* texels, std::ptrdiff_t pitch, __m128i first,
                                                   __m128i first4, bool clearKeeps, __m128i right, __m128i lower,
                                                   const WideShade& s, WideChannels& out) {
  __m128i taps[4], lowerTaps[4];
  if (loadTaps(texels, pitch, first, first4, taps, lowerTaps) && clearKeeps) return true;
  __m256i top[2], bottom[2];
  for (int k = 0; k < 2; ++k) {
    top[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(taps[k]), taps[k + 2], 1);
    bottom[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(lowerTaps[k]), lowerTaps[k + 2], 1);
  }
  const __m256i whole = s.whole;
  __m256i rightW[2], lowerW[2];
  spreadWide(right, rightW[0], rightW[1]);
  spreadWide(lower, lowerW[0], lowerW[1]);
  __m256i texel[2];
  for (int k = 0; k < 2; ++k) {
    const __m256i t = top[k], b = bottom[k];
    const __m256i rightWeight = rightW[k], leftWeight = _mm256_sub_epi16(whole, rightWeight);
    const __m256i lowerWeight = lowerW[k], upperWeight = _mm256_sub_epi16(whole, lowerWeight);
    const __m256i upper = wideRow(t, leftWeight, rightWeight), lowerRow = wideRow(b, leftWeight, rightWeight);
    const __m256i upperLow = _mm256_mullo_epi16(upper, upperWeight);
    const __m256i lowerLow = _mm256_mullo_epi16(lowerRow, lowerWeight);
    const __m256i high =
        _mm256_add_epi16(_mm256_mulhi_epu16(upper, upperWeight), _mm256_mulhi_epu16(lowerRow, lowerWeight));
    const __m256i low = _mm256_add_epi16(upperLow, lowerLow);
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_adds_epu16(upperLow, lowerLow), low);
    const __m256i rounded = _mm256_add_epi16(_mm256_srli_epi16(low, 15), _mm256_add_epi16(noCarry, s.one));
    texel[k] = _mm256_add_epi16(high, rounded);
  }
  const __m256i t0 = _mm256_unpacklo_epi16(texel[0], texel[1]), t1 = _mm256_unpackhi_epi16(texel[0], texel[1]);
  // Blue and green of pixels 0 to 3 in the low half and of 4 to 7 in the high one, their
  // middle quarters swapped: blue of the eight pixels low, green high; red and alpha so.
  out.blueGreen = _mm256_permute4x64_epi64(_mm256_unpacklo_epi16(t0, t1), _MM_SHUFFLE(3, 1, 2, 0));
  out.redAlpha = _mm256_permute4x64_epi64(_mm256_unpackhi_epi16(t0, t1), _MM_SHUFFLE(3, 1, 2, 0));
  return false;
}

// shadeEight for the channels of eight texels in 256-bit registers. Alpha passes the
// colour's steps as it is: it is modulated by 255, takes no specular, and is fogged by 1
// (its fog byte 255). The same integer steps.
template <bool kBlend>
[[gnu::target("avx2")]] inline __m128i shadeEightWide(const WideChannels& texel, const __m128i* specular, __m128i fog,
                                                      __m128i under, const WideShade& s) {
  const __m256i zero = _mm256_setzero_si256();
  // (c x t + 127) / 255 is mix of t and c with nothing beside.
  __m256i bg = s.mix(s.colourBlueGreen, texel.blueGreen, zero, zero);
  __m256i ra = s.mix(s.colourRedAlpha, texel.redAlpha, zero, zero);
  if (s.specular) {
    bg = _mm256_min_epi16(s.full, _mm256_add_epi16(bg, _mm256_set_m128i(specular[1], specular[2])));
    ra = _mm256_min_epi16(s.full, _mm256_add_epi16(ra, _mm256_set_m128i(_mm_setzero_si128(), specular[0])));
  }
  if (s.fog) {
    const __m256i fogBg = _mm256_set_m128i(fog, fog), fogRa = _mm256_blend_epi32(fogBg, s.full, 0xF0);
    bg = s.mix(bg, fogBg, s.fogBlueGreen, _mm256_sub_epi16(s.full, fogBg));
    ra = s.mix(ra, fogRa, s.fogRedAlpha, _mm256_sub_epi16(s.full, fogRa));
  }
  if constexpr (kBlend) {
    const __m256i alpha = s.textureAlpha ? _mm256_permute4x64_epi64(texel.redAlpha, _MM_SHUFFLE(3, 2, 3, 2)) : s.alpha;
    // base + slope x alpha, the slopes being -1, 0 or 1.
    const __m256i sf = _mm256_add_epi16(s.sourceBase, _mm256_sign_epi16(alpha, s.sourceSlope));
    const __m256i df = _mm256_add_epi16(s.destinationBase, _mm256_sign_epi16(alpha, s.destinationSlope));
    __m128i dr, dg, db;
    targetChannels(under, s.is565, dr, dg, db);
    bg = s.mix(bg, sf, _mm256_set_m128i(dg, db), df);
    ra = s.mix(ra, sf, _mm256_set_m128i(_mm_setzero_si128(), dr), df);
  }
  return targetPixels(_mm256_castsi256_si128(ra), _mm256_extracti128_si256(bg, 1), _mm256_castsi256_si128(bg), s.is565);
}

// The 256-bit counterparts of wrapLanes and bilinearTaps: the same results on eight lanes,
// pixels 0 to 3 in the low half and 4 to 7 in the high one. The floor is the rounding
// instruction's, exact for every float; it equals floorLanes' truncate-and-correct for the
// values that reach it (below 2^23 in size, or cleared).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 wrapWide(__m256 u) {
  const __m256 inRange = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), u), _mm256_set1_ps(0x1p23f), _CMP_LT_OQ);
  return _mm256_and_ps(inRange, _mm256_sub_ps(u, _mm256_floor_ps(u)));
}

// unit is wrapped, in [0, 1): the texel position lies in [-0.5, size).
[[gnu::target("avx2"), gnu::always_inline]] inline void bilinearTapsWide(__m256 unit, __m256 size, __m256i& first,
                                                                        __m256i& weight) {
  const __m256 f = _mm256_sub_ps(_mm256_mul_ps(unit, size), _mm256_set1_ps(0.5f));
  const __m256 whole = _mm256_floor_ps(f);
  first = _mm256_cvttps_epi32(whole);
  weight = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(f, whole), _mm256_set1_ps(256.0f)));
}

// Eight lanes of 0 .. 0x7FFF (or of the pack's saturation) as eight 16-bit lanes in order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i eightWordsWide(__m256i lanes) {
  return _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// depthsOfLanes and the fog bytes of fogBytes for eight pixels in 256-bit registers: the
// same operations on eight lanes.
[[gnu::target("avx2")]] inline __m128i depthsWide(__m256 z) {
  const __m256 clamped =
      _mm256_and_ps(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GT_OQ), _mm256_min_ps(z, _mm256_set1_ps(1.0f)));
  const __m256i depths =
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
  // 0 .. 65535 to 16 bits through the unsigned pack.
  return _mm_packus_epi32(_mm256_castsi256_si128(depths), _mm256_extracti128_si256(depths, 1));
}

[[gnu::target("avx2")]] inline __m128i fogBytesWide(__m256 fog) {
  const __m256 v = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(fog, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)),
                                 _mm256_set1_ps(255.0f));
  const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ));
  const __m256i full = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(255.0f), _CMP_GE_OQ));
  const __m256i rounded = _mm256_and_si256(above, _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f))));
  return eightWordsWide(_mm256_blendv_epi8(rounded, _mm256_set1_epi32(255), full));
}

// What eightRun finds of eight pixels' coordinates (u, v and rhw of the eight pixels), in
// 256-bit registers: the perspective divide where rhw is above 0, the wrap,
// the first tap's offset from the corner of the bordered texels (row x pitch + column +
// corner, corner being pitch + 1), and the weights of the right column and the lower row.
[[gnu::target("avx2")]] inline void tapsWide(__m256 su, __m256 sv, __m256 w, bool perspective, __m128 width,
                                             __m128 height, __m128i pitch, __m128i corner, __m128i& first,
                                             __m128i& first4, __m128i& right, __m128i& lower) {
  if (perspective) {
    const __m256 divide = _mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_GT_OQ);
    // Coordinates whose rhw is not above 0 are taken as they are.
    su = _mm256_blendv_ps(su, _mm256_div_ps(su, w), divide), sv = _mm256_blendv_ps(sv, _mm256_div_ps(sv, w), divide);
  }
  __m256i column, columnWeight, row, rowWeight;
  bilinearTapsWide(wrapWide(su), _mm256_set_m128(width, width), column, columnWeight);
  bilinearTapsWide(wrapWide(sv), _mm256_set_m128(height, height), row, rowWeight);
  // Rows from -1 and the pitch both fit 16 bits: the multiply-add gives row x pitch.
  const __m256i firsts = _mm256_add_epi32(_mm256_madd_epi16(row, _mm256_set_m128i(pitch, pitch)),
                                          _mm256_add_epi32(column, _mm256_set_m128i(corner, corner)));
  first = _mm256_castsi256_si128(firsts), first4 = _mm256_extracti128_si256(firsts, 1);
  right = eightWordsWide(columnWeight), lower = eightWordsWide(rowWeight);
}

// The depth, rhw, u, v and fog of eight pixels as eightRun steps them, four pixels of one
// value to a vector, each lane taking the additions of the step that one pixel at a time
// gives it: begin finds the second four pixels' values from the first four's, next moves on
// eight pixels. Only the values the span reads are stepped.
template <bool kWide, bool kDepth, bool kTextured>
struct EightValues;

template <bool kDepth, bool kTextured>
struct EightValues<false, kDepth, kTextured> {
  __m128 z, rhw, u, v, fog, zStep, rhwStep, uStep, vStep, fogStep;
  __m128 z4, rhw4, u4, v4;  // the second four pixels
  bool perspective;

  [[gnu::always_inline]] EightValues(const float* values, const float* step, bool perspectiveDivide)
      : z(stepLanes(values[kZ], step[kZ])),
        rhw(stepLanes(values[kRhw], step[kRhw])),
        u(stepLanes(values[kU], step[kU])),
        v(stepLanes(values[kV], step[kV])),
        fog(stepLanes(values[kFog], step[kFog])),
        zStep(_mm_set1_ps(step[kZ])),
        rhwStep(_mm_set1_ps(step[kRhw])),
        uStep(_mm_set1_ps(step[kU])),
        vStep(_mm_set1_ps(step[kV])),
        fogStep(_mm_set1_ps(step[kFog])),
        z4(z),
        rhw4(rhw),
        u4(u),
        v4(v),
        perspective(perspectiveDivide) {}
  [[gnu::always_inline]] void begin() {
    if constexpr (kDepth) z4 = advanceLanes(z, zStep);
    if constexpr (kTextured) {
      if (perspective) rhw4 = advanceLanes(rhw, rhwStep);
      u4 = advanceLanes(u, uStep), v4 = advanceLanes(v, vStep);
    }
  }
  [[gnu::always_inline]] __m128i depths() const { return depthsOfLanes(z, z4); }
  [[gnu::always_inline]] void taps(__m128 width, __m128 height, __m128i pitch, __m128i corner, __m128i& first,
                                   __m128i& first4, __m128i& right, __m128i& lower) const {
    __m128 su = u, sv = v, su4 = u4, sv4 = v4;
    if (perspective) {
      su = _mm_div_ps(u, rhw), sv = _mm_div_ps(v, rhw), su4 = _mm_div_ps(u4, rhw4), sv4 = _mm_div_ps(v4, rhw4);
      // Coordinates whose rhw is not above 0 are taken as they are.
      const __m128 divide = _mm_cmpgt_ps(rhw, _mm_setzero_ps()), divide4 = _mm_cmpgt_ps(rhw4, _mm_setzero_ps());
      if ((_mm_movemask_ps(divide) & _mm_movemask_ps(divide4)) != 0xF) {
        su = _mm_or_ps(_mm_and_ps(divide, su), _mm_andnot_ps(divide, u));
        sv = _mm_or_ps(_mm_and_ps(divide, sv), _mm_andnot_ps(divide, v));
        su4 = _mm_or_ps(_mm_and_ps(divide4, su4), _mm_andnot_ps(divide4, u4));
        sv4 = _mm_or_ps(_mm_and_ps(divide4, sv4), _mm_andnot_ps(divide4, v4));
      }
    }
    __m128i column, columnWeight, row, rowWeight, column4, columnWeight4, row4, rowWeight4;
    bilinearTaps(wrapLanes(su), width, column, columnWeight);
    bilinearTaps(wrapLanes(sv), height, row, rowWeight);
    bilinearTaps(wrapLanes(su4), width, column4, columnWeight4);
    bilinearTaps(wrapLanes(sv4), height, row4, rowWeight4);
    // Rows from -1 and the pitch both fit 16 bits: the multiply-add gives row x pitch.
    first = _mm_add_epi32(_mm_madd_epi16(row, pitch), _mm_add_epi32(column, corner));
    first4 = _mm_add_epi32(_mm_madd_epi16(row4, pitch), _mm_add_epi32(column4, corner));
    right = eightWords(columnWeight, columnWeight4), lower = eightWords(rowWeight, rowWeight4);
  }
  [[gnu::always_inline]] __m128i fogBytes() const {
    return eightWords(kov::platform::device3d::fogBytes(fog),
                      kov::platform::device3d::fogBytes(advanceLanes(fog, fogStep)));
  }
  [[gnu::always_inline]] void next(bool fogged) {
    if constexpr (kDepth) z = advanceLanes(z4, zStep);
    if constexpr (kTextured) {
      if (perspective) rhw = advanceLanes(rhw4, rhwStep);
      u = advanceLanes(u4, uStep), v = advanceLanes(v4, vStep);
    }
    if (fogged) fog = advanceLanes(advanceLanes(fog, fogStep), fogStep);
  }
};

// In 256-bit registers two values share a vector, four pixels of each: z and rhw, u and v,
// so that one addition steps both; the fog of all eight pixels takes a vector of its own.
template <bool kDepth, bool kTextured>
struct EightValues<true, kDepth, kTextured> {
  __m256 zRhw, uv, fog, zRhwStep, uvStep, fogStep;
  __m256 zRhw4, uv4;  // the second four pixels
  bool perspective;

  [[gnu::target("avx2")]] EightValues(const float* values, const float* step, bool perspectiveDivide)
      : zRhw(_mm256_set_m128(stepLanes(values[kRhw], step[kRhw]), stepLanes(values[kZ], step[kZ]))),
        uv(_mm256_set_m128(stepLanes(values[kV], step[kV]), stepLanes(values[kU], step[kU]))),
        fog(_mm256_set_m128(advanceLanes(stepLanes(values[kFog], step[kFog]), _mm_set1_ps(step[kFog])),
                            stepLanes(values[kFog], step[kFog]))),
        zRhwStep(_mm256_set_m128(_mm_set1_ps(step[kRhw]), _mm_set1_ps(step[kZ]))),
        uvStep(_mm256_set_m128(_mm_set1_ps(step[kV]), _mm_set1_ps(step[kU]))),
        fogStep(_mm256_set1_ps(step[kFog])),
        zRhw4(zRhw),
        uv4(uv),
        perspective(perspectiveDivide) {}
  [[gnu::target("avx2")]] static __m256 advance(__m256 lanes, __m256 step) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_add_ps(lanes, step), step), step), step);
  }
  [[gnu::target("avx2")]] void begin() {
    if (kDepth || (kTextured && perspective)) zRhw4 = advance(zRhw, zRhwStep);
    if constexpr (kTextured) uv4 = advance(uv, uvStep);
  }
  [[gnu::target("avx2")]] __m128i depths() const { return depthsWide(_mm256_permute2f128_ps(zRhw, zRhw4, 0x20)); }
  [[gnu::target("avx2")]] void taps(__m128 width, __m128 height, __m128i pitch, __m128i corner, __m128i& first,
                                    __m128i& first4, __m128i& right, __m128i& lower) const {
    tapsWide(_mm256_permute2f128_ps(uv, uv4, 0x20), _mm256_permute2f128_ps(uv, uv4, 0x31),
             _mm256_permute2f128_ps(zRhw, zRhw4, 0x31), perspective, width, height, pitch, corner, first, first4, right,
             lower);
  }
  [[gnu::target("avx2")]] __m128i fogBytes() const { return fogBytesWide(fog); }
  [[gnu::target("avx2")]] void next(bool fogged) {
    if (kDepth || (kTextured && perspective)) zRhw = advance(zRhw4, zRhwStep);
    if constexpr (kTextured) uv = advance(uv4, uvStep);
    if (fogged) fog = advance(advance(fog, fogStep), fogStep);
  }
};

}  // namespace

// One colour, and with kTextured a bilinear texture without a colour key, eight pixels at a
// time: their depths tested together, their texels found from the bordered texels two taps
// to a load, and shaded together; the values stepped four pixels to a vector as
// texturedSpan steps them. Pixels that fail the depth test are written back as they were.
// Without a texture each pixel shades as under a white texel, which leaves the colour as it
// is: (c x 255 + 127) / 255 is c.
template <bool kDepth, bool kBlend, bool kWide, bool kTextured>
[[gnu::always_inline]] inline void Rasteriser::eightRun(int y, int xl, int xr, const float* values,
                                                        const float* step, const PixelSetup& p) {
  std::uint16_t* const pixels = _target.row16(y);
  std::uint16_t* const zrow = kDepth ? _zbuffer->row(y) : nullptr;
  const bool perspective = _state.perspective, specular = p.specular, fog = p.fog;
  const std::ptrdiff_t pitch = _spreadPitch;
  // Taps are found from the corner of the border, texel (-1, -1), at offsets of 0 and up.
  const std::uint32_t* const texels = kTextured ? _spread - (pitch + 1) : nullptr;
  const __m128i pitchLanes = _mm_set1_epi32(static_cast<int>(pitch));
  const __m128i corner = _mm_set1_epi32(static_cast<int>(pitch + 1));
  const __m128 width = _mm_set1_ps(_textureWidthF), height = _mm_set1_ps(_textureHeightF);
  const int rowEnd = _rowEnd, zBias = p.zBias;
  // With these factors a pixel of alpha 0 takes none of its colour and all of the target's:
  // where all four taps of every pixel are clear the target keeps its colours (in 555 its
  // top bit is cleared, as packing the unpacked pixel does).
  const bool clearKeeps = kTextured && kBlend && p.textureAlpha && p.sourceBase == 0 && p.sourceSlope == 1 &&
                          p.destinationBase == 255 && p.destinationSlope == -1;
  const __m128i clearMask = _mm_set1_epi16(p.format == PixelFormat::RGB565 ? -1 : 0x7FFF);
  EightValues<kWide, kDepth, kTextured> eight(values, step, kTextured && perspective);
  std::conditional_t<kWide, WideShade, bool> shading{};
  if constexpr (kWide) shading.of(p);
  __m128 specularLanes[3] = {}, specularSteps[3] = {};
  if (specular) {
    for (int k = 0; k < 3; ++k)
      specularLanes[k] = stepLanes(values[kSpecRed + k], step[kSpecRed + k]),
      specularSteps[k] = _mm_set1_ps(step[kSpecRed + k]);
  }
  // The next span is most often the row below over nearly the same columns. After the
  // terrain pass its depths and pixels are out of cache, so they are asked for now, a span
  // ahead of their use.
  if (y + 1 < _target.height) {
    const auto* nextPixels = reinterpret_cast<const char*>(_target.row16(y + 1));
    const auto* nextDepths = kDepth && y + 1 < _zbuffer->height() ? reinterpret_cast<const char*>(_zbuffer->row(y + 1)) : nullptr;
    for (int x = xl & ~31; x <= xr; x += 32) {
      _mm_prefetch(nextPixels + 2 * x, _MM_HINT_T0);
      if (nextDepths) _mm_prefetch(nextDepths + 2 * x, _MM_HINT_T0);
    }
  }
  static constexpr std::int16_t kLaneIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const __m128i laneIndex = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneIndex));
  const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(-1);
  for (int x = xl; x <= xr; x += 8) {
    const int m = std::min(8, xr - x + 1);
    eight.begin();
    // Near the row's end the pixels are worked on in a copy.
    std::uint16_t* pixel = pixels + x;
    std::uint16_t* zcell = kDepth ? zrow + x : nullptr;
    alignas(16) std::uint16_t pixelCopy[8], depthCopy[8];
    const bool inRow = x + 8 <= rowEnd;
    if (!inRow) {
      std::fill(pixelCopy, pixelCopy + 8, 0), std::fill(depthCopy, depthCopy + 8, 0);
      std::memcpy(pixelCopy, pixel, static_cast<std::size_t>(m) * sizeof *pixel);
      pixel = pixelCopy;
      if constexpr (kDepth) {
        std::memcpy(depthCopy, zcell, static_cast<std::size_t>(m) * sizeof *zcell);
        zcell = depthCopy;
      }
    }
    __m128i pass = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(m)), laneIndex);
    __m128i depth = zero, oldDepth = zero;
    if constexpr (kDepth) {
      depth = eight.depths();
      oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zcell));
      // Unsigned 16-bit tests from saturating differences: depth < old when old - depth is
      // not 0, depth <= old when depth - old is.
      const __m128i test = zBias == 0   ? _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(oldDepth, depth), zero), all)
                           : zBias == 1 ? _mm_cmpeq_epi16(_mm_subs_epu16(depth, oldDepth), zero)
                           : zBias > 0  ? all
                                        : zero;
      pass = _mm_and_si128(pass, test);
    }
    if (_mm_movemask_epi8(pass) != 0) {
      const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
      __m128i colours = _mm_and_si128(under, clearMask);
      // The texels' channels: weighEight's four vectors, weighEightWide's two (white without
      // a texture, which leaves the colour as it is).
      __m128i channels[4];
      std::conditional_t<kWide, WideChannels, bool> wide{};
      if constexpr (kWide) wide.white();
      bool clear = false;
      if constexpr (kTextured) {
        __m128i first, first4, right, lower;
        eight.taps(width, height, pitchLanes, corner, first, first4, right, lower);
        if constexpr (kWide)
          clear = weighEightWide(texels, pitch, first, first4, clearKeeps, right, lower, shading, wide);
        else
          clear = weighEight(texels, pitch, first, first4, clearKeeps, right, lower, channels);
      }
      if (!clear) {
        __m128i specularBytes[3] = {};
        if (specular) {
          for (int k = 0; k < 3; ++k)
            specularBytes[k] = eightWords(toByteLanes(specularLanes[k]),
                                          toByteLanes(advanceLanes(specularLanes[k], specularSteps[k])));
        }
        __m128i fogs = zero;
        if (fog) fogs = eight.fogBytes();
        if constexpr (kWide) {
          colours = shadeEightWide<kBlend>(wide, specularBytes, fogs, under, shading);
        } else {
          const __m128i white = _mm_set1_epi16(255);
          __m128i red = white, green = white, blue = white, alpha = white;
          if constexpr (kTextured) {
            const __m128i blueGreen4 = channels[1], redAlpha4 = channels[3];
            red = _mm_unpacklo_epi64(channels[2], redAlpha4), green = _mm_unpackhi_epi64(channels[0], blueGreen4);
            blue = _mm_unpacklo_epi64(channels[0], blueGreen4), alpha = _mm_unpackhi_epi64(channels[2], redAlpha4);
          }
          colours = shadeEight<kBlend>(red, green, blue, alpha, specularBytes, fogs, under, p);
        }
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), selectLanes(pass, colours, under));
      if constexpr (kDepth) {
        if (p.zWrite) _mm_storeu_si128(reinterpret_cast<__m128i*>(zcell), selectLanes(pass, depth, oldDepth));
      }
      if (!inRow) {
        std::memcpy(pixels + x, pixelCopy, static_cast<std::size_t>(m) * sizeof *pixel);
        if constexpr (kDepth) std::memcpy(zrow + x, depthCopy, static_cast<std::size_t>(m) * sizeof *zcell);
      }
    }
    eight.next(fog);
    if (specular) {
      for (int k = 0; k < 3; ++k)
        specularLanes[k] = advanceLanes(advanceLanes(specularLanes[k], specularSteps[k]), specularSteps[k]);
    }
  }
}

template <bool kDepth, bool kBlend, bool kTextured>
void Rasteriser::eightSpan(int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
  eightRun<kDepth, kBlend, false, kTextured>(y, xl, xr, values, step, p);
}

// The same steps with the three-operand encodings of the AVX instruction set, which save
// the register copies the two-operand SSE forms need, and with the eight pixels' depths,
// texture coordinates, taps, weights and fog bytes worked out in 256-bit registers: the same
// operations and results.
template <bool kDepth, bool kBlend, bool kTextured>
[[gnu::target("avx2"), gnu::flatten]] void Rasteriser::eightSpanAvx(int y, int xl, int xr, float* values,
                                                                   const float* step, const PixelSetup& p) {
  eightRun<kDepth, kBlend, true, kTextured>(y, xl, xr, values, step, p);
}

// The same steps again in AVX-512's encodings of 256-bit operations. The file is built
// without contracting multiplies and adds, so no fused multiply-add changes a pixel.
template <bool kDepth, bool kBlend, bool kTextured>
[[gnu::target("avx2,avx512f,avx512bw,avx512vl"), gnu::flatten]] void Rasteriser::eightSpanAvx512(
    int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
  eightRun<kDepth, kBlend, true, kTextured>(y, xl, xr, values, step, p);
}

// The eight-pixel span in the widest encodings the processor has and the tests allow.
template <bool kDepth, bool kBlend, bool kTextured>
void Rasteriser::eightSpanOfTier(int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
  if (hasAvx512())
    eightSpanAvx512<kDepth, kBlend, kTextured>(y, xl, xr, values, step, p);
  else if (hasAvx2())
    eightSpanAvx<kDepth, kBlend, kTextured>(y, xl, xr, values, step, p);
  else
    eightSpan<kDepth, kBlend, kTextured>(y, xl, xr, values, step, p);
}
#endif

template <bool kDepth, bool kBlend, bool kVaryingColour, int kTexture>
void Rasteriser::spanAs(int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
#if defined(__SSE2__)
  // One colour without a texture, blended, fogged or with a specular add.
  if constexpr (kTexture == 0 && !kVaryingColour) {
    if (!kBlend || p.blendFitsWord) {
      eightSpanOfTier<kDepth, kBlend, false>(y, xl, xr, values, step, p);
      return;
    }
  }
  if constexpr (kTexture != 0 && (kTexture - 1) / 2 < kFormatCount) {
    if constexpr ((kTexture - 1) % 2 == 1 && !kVaryingColour) {
      if (_bilinearLanes && (!kBlend || p.blendFitsWord)) {
        eightSpanOfTier<kDepth, kBlend, true>(y, xl, xr, values, step, p);
        return;
      }
    }
    if ((kTexture - 1) % 2 == 0 || !_keyed) {
      texturedSpan<kDepth, kBlend, kVaryingColour, kTexture>(y, xl, xr, values, step, p);
      return;
    }
  }
#endif
  // Held in locals so that the compiler keeps them in registers, and stepped only where
  // the pixel reads them; every value still takes the same float additions in the same
  // order, so the pixels do not change.
  float a[kCount], d[kCount];
  std::copy(values, values + kCount, a);
  std::copy(step, step + kCount, d);
  const bool specular = p.specular, fog = p.fog;
  std::uint16_t* pixel = _target.row16(y);
  std::uint16_t* zrow = kDepth ? _zbuffer->row(y) : nullptr;
  // The depth is stepped in float here: beside the rest of a pixel's work that costs less
  // than computing the depths ahead in runs.
  for (int x = xl; x <= xr; ++x) {
    shadeAs<kDepth, kBlend, kVaryingColour, kTexture>(pixel + x, kDepth ? zrow + x : nullptr,
                                                      kDepth ? depthOf(a[kZ]) : 0, a, p);
    if constexpr (kDepth) a[kZ] += d[kZ];
    if constexpr (kTexture != 0) {
      a[kRhw] += d[kRhw];
      a[kU] += d[kU];
      a[kV] += d[kV];
    }
    if constexpr (kVaryingColour) {
      for (int k = kRed; k <= kAlpha; ++k) a[k] += d[k];
    }
    if (specular) {
      for (int k = kSpecRed; k <= kSpecBlue; ++k) a[k] += d[k];
    }
    if (fog) a[kFog] += d[kFog];
  }
}

// One colour for the whole span and a depth test: the depths come in runs of fixed steps
// of their bit patterns, tested and written eight at a time.
template <int kCompare, bool kWrite>
[[gnu::always_inline]] inline void Rasteriser::flatDepthSpan(int y, int xl, int xr, float* values, const float* step,
                                                             const PixelSetup& p) {
  std::uint16_t* out = _target.row16(y) + xl;
  std::uint16_t* zs = _zbuffer->row(y) + xl;
  const std::uint16_t colour = p.packed;
  const int n = xr - xl + 1;
  const float dz = step[kZ];
  float z = values[kZ];
  // Pixels up to the scissor's right edge may be read and written back unchanged.
  [[maybe_unused]] const int rowEnd = _rowEnd;
  auto pixel = [&](int i, std::uint16_t depth) {
    const std::uint16_t old = zs[i];
    if (kCompare == kLess ? depth < old : kCompare == kLessEqual ? depth <= old : true) {
      out[i] = colour;
      if constexpr (kWrite) zs[i] = depth;
    }
  };
  int i = 0;
  while (i < n) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(z);
    std::uint32_t delta = 0;
    const int count = _depthSteps.run(bits, n - i, delta);
    if (count == 0) {
      pixel(i++, depthOf(z));
      z += dz;
      continue;
    }
#if defined(__SSE2__)
    const __m128i step4 = _mm_set1_epi32(static_cast<int>(delta * 4u));
    const __m128i fill = _mm_set1_epi16(static_cast<short>(colour)), zero = _mm_setzero_si128();
    // Tests and writes eight pixels from j; lanes from `keep` on are written back as they were.
    auto eight = [&](int j, __m128i lanes, __m128i keep) {
      const __m128i depth = depthsOf8(lanes, _mm_add_epi32(lanes, step4));
      __m128i* colours = reinterpret_cast<__m128i*>(out + i + j);
      __m128i* depths = reinterpret_cast<__m128i*>(zs + i + j);
      const __m128i old = _mm_loadu_si128(depths);
      // Unsigned 16-bit tests from saturating differences: depth <= old when depth - old
      // is 0, depth < old when old - depth is not.
      __m128i pass = kCompare == kLess
                         ? _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(old, depth), zero), _mm_set1_epi16(-1))
                     : kCompare == kLessEqual ? _mm_cmpeq_epi16(_mm_subs_epu16(depth, old), zero)
                                              : _mm_set1_epi16(-1);
      pass = _mm_andnot_si128(keep, pass);
      const __m128i before = _mm_loadu_si128(colours);
      _mm_storeu_si128(colours, _mm_or_si128(_mm_and_si128(pass, fill), _mm_andnot_si128(pass, before)));
      if constexpr (kWrite)
        _mm_storeu_si128(depths, _mm_or_si128(_mm_and_si128(pass, depth), _mm_andnot_si128(pass, old)));
    };
    const __m128i first = firstLanes(bits, delta);
    auto lanesAt = [&](int j) {
      return _mm_add_epi32(first, _mm_set1_epi32(static_cast<int>(std::uint32_t(j) * delta)));
    };
    static constexpr std::int16_t kLaneIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneIndex));
    // Lanes from `rest` on lie past the run.
    auto pastRun = [&](int rest) { return _mm_cmpgt_epi16(index, _mm_set1_epi16(static_cast<short>(rest - 1))); };
    const bool room = xl + i + ((count + 7) & ~7) <= rowEnd;
    if (count >= 8 && (kCompare == kAlways || !room)) {
      int j = 0;
      __m128i lanes = first;
      for (; j + 8 <= count; j += 8) {
        eight(j, lanes, zero);
        lanes = _mm_add_epi32(lanes, _mm_add_epi32(step4, step4));
      }
      // The last pixels as eight ending at the run's end: a pixel tested again passes or
      // fails with the same result, the depth it wrote being its own. With a depth test
      // this loads what was just stored, which stalls, so there it serves only at the end
      // of the row.
      if (j < count) eight(count - 8, lanesAt(count - 8), zero);
    } else if (count < 8 && room) {
      // A short run with room in the row: eight pixels, the ones past the run unchanged.
      eight(0, first, pastRun(count));
    } else if (room) {
      // Eight pixels at a time, the last eight with the ones past the run unchanged.
      int j = 0;
      __m128i lanes = first;
      for (; j + 8 < count; j += 8) {
        eight(j, lanes, zero);
        lanes = _mm_add_epi32(lanes, _mm_add_epi32(step4, step4));
      }
      eight(j, lanes, pastRun(count - j));
    } else {
      for (int j = 0; j < count; ++j) pixel(i + j, depthOfPositive(bits + std::uint32_t(j) * delta));
    }
#else
    for (int j = 0; j < count; ++j) pixel(i + j, depthOfPositive(bits + std::uint32_t(j) * delta));
#endif
    i += count;
    z = std::bit_cast<float>(bits + std::uint32_t(count - 1) * delta) + dz;
  }
}

void Rasteriser::flatSpan(int y, int xl, int xr, float*, const float*, const PixelSetup& p) {
  std::uint16_t* pixel = _target.row16(y);
  std::fill(pixel + xl, pixel + xr + 1, p.packed);
}

// Every combination of depth test, blending, varying colour and texture kind, indexed by
// the bits of the first three and the kind above them.
template <int... I>
Rasteriser::SpanFunction Rasteriser::spanTable(int index, std::integer_sequence<int, I...>) {
  static constexpr SpanFunction kSpans[] = {&Rasteriser::spanAs<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I >> 3)>...};
  return kSpans[index];
}

Rasteriser::SpanFunction Rasteriser::spanFor(bool constantColour) const {
  const bool depth = _depth;
  if (constantColour && !_state.texture && !_state.alphaBlend && !_state.specular && !_state.fog) {
    if (!depth) return &Rasteriser::flatSpan;
    const bool write = _state.zWrite;
    switch (_state.zFunc) {
      case 1: return &Rasteriser::noSpan;
      case 2: return write ? &Rasteriser::flatDepthSpan<kLess, true> : &Rasteriser::flatDepthSpan<kLess, false>;
      case 4:
        return write ? &Rasteriser::flatDepthSpan<kLessEqual, true> : &Rasteriser::flatDepthSpan<kLessEqual, false>;
      default: return write ? &Rasteriser::flatDepthSpan<kAlways, true> : &Rasteriser::flatDepthSpan<kAlways, false>;
    }
  }
  int texture = 0;
  if (_state.texture) {
    const auto* found = std::find(std::begin(kTextureFormats), std::end(kTextureFormats), _textureFormat);
    const int format = static_cast<int>(found - std::begin(kTextureFormats));
    texture = format < kFormatCount ? 1 + format * 2 + (_state.linearFilter ? 1 : 0) : 1 + 2 * kFormatCount;
  }
  const int index = (depth ? 1 : 0) | (_state.alphaBlend ? 2 : 0) | (constantColour ? 0 : 4) | texture << 3;
  return spanTable(index, std::make_integer_sequence<int, 8 * kTextureKinds>());
}


void Rasteriser::shade(int x, int y, const float* a) {
  float values[kCount];
  std::copy(a, a + kCount, values);
  static constexpr float kNoStep[kCount] = {};
  _depthSteps = DepthSteps(0.0f);
  (this->*_varyingSpan)(y, x, x, values, kNoStep, _pixel);
}

void Rasteriser::triangle(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc,
                          const RasterVertex& flat) {
  const RasterVertex* v[3] = {&va, &vb, &vc};
  std::int64_t X[3], Y[3];
  if (!snapCorners(v, X, Y)) return;
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  // Every pixel drawn has its centre inside the corners' bounding box: a small or distant
  // triangle whose box holds no pixel centre inside the scissor needs no set-up at all.
  {
    const Rect& s = _state.scissor;
    const std::int64_t xMinSub = std::min({X[0], X[1], X[2]}), xMaxSub = std::max({X[0], X[1], X[2]});
    const std::int64_t yMinSub = std::min({Y[0], Y[1], Y[2]}), yMaxSub = std::max({Y[0], Y[1], Y[2]});
    if (std::max<std::int64_t>(ceilDiv(xMinSub - kSub / 2, kSub), s.left) >
            std::min<std::int64_t>(floorDiv(xMaxSub - kSub / 2, kSub), s.right - 1) ||
        std::max<std::int64_t>(ceilDiv(yMinSub - kSub / 2, kSub), s.top) >
            std::min<std::int64_t>(floorDiv(yMaxSub - kSub / 2, kSub), s.bottom - 1))
      return;
  }

  // One colour and nothing else to read: the colour and the edges are all there is to set up.
  if (_constantSpan == &Rasteriser::flatSpan) {
    const float* c = _state.gouraud ? v[0]->colour : flat.colour;
    bool oneColour = true;
    if (_state.gouraud)
      for (int k = 0; k < 4; ++k) oneColour = oneColour && c[k] == v[1]->colour[k] && c[k] == v[2]->colour[k];
    if (oneColour) {
      fillRows(X, Y, _state.scissor, _target,
               packPixel(_pixel.format, 0xFF000000u | std::uint32_t(toByte(c[0])) << 16 |
                                            std::uint32_t(toByte(c[1])) << 8 | std::uint32_t(toByte(c[2]))));
      return;
    }
  }

  float attr[3][kCount];
  for (int i = 0; i < 3; ++i) {
    fillAttributes(*v[i], _state.perspective, _depth, _state.texture != nullptr, attr[i]);
    if (!_state.gouraud) {
      for (int k = 0; k < 4; ++k) attr[i][kRed + k] = flat.colour[k];
      for (int k = 0; k < 3; ++k) attr[i][kSpecRed + k] = flat.specular[k];
    }
  }
  // A specular of 0 at every corner adds nothing, and a fog equal at the corners whose
  // byte is 255 mixes none of the fog colour in: such a triangle steps neither.
  PixelSetup pixel = _pixel;
  if (pixel.specular) {
    bool none = true;
    for (int i = 0; i < 3; ++i)
      for (int k = kSpecRed; k <= kSpecBlue; ++k) none = none && attr[i][k] == 0.0f;
    pixel.specular = !none;
  }
  if (pixel.fog) {
    const float f = attr[0][kFog];
    pixel.fog = !(f == attr[1][kFog] && f == attr[2][kFog] && toByte(std::clamp(f, 0.0f, 1.0f) * 255.0f) == 255);
  }
  auto reads = [&](int k) {
    return (k < kSpecRed || k > kSpecBlue || pixel.specular) && (k != kFog || pixel.fog);
  };
  // Attribute planes from the snapped positions, for the attributes the state reads. A
  // colour equal at the three corners has the plane 0 without the divisions.
  const double x0 = double(X[0]) / kSub, y0 = double(Y[0]) / kSub;
  const double e1x = double(X[1] - X[0]) / kSub, e1y = double(Y[1] - Y[0]) / kSub;
  const double e2x = double(X[2] - X[0]) / kSub, e2y = double(Y[2] - Y[0]) / kSub;
  const double det = e1x * e2y - e2x * e1y;
  float dadx[kCount] = {}, dady[kCount] = {};
  for (int i = 0; i < _usedCount; ++i) {
    const int k = _used[i];
    if (k >= kRed && k <= kAlpha && attr[0][k] == attr[1][k] && attr[0][k] == attr[2][k]) continue;
    if (!reads(k)) continue;
    const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
#if defined(__SSE2__)
    // Both slopes in one division: each lane is the same correctly rounded quotient.
    alignas(16) double slopes[2];
    _mm_store_pd(slopes, _mm_div_pd(_mm_setr_pd(d1 * e2y - d2 * e1y, d2 * e1x - d1 * e2x), _mm_set1_pd(det)));
    dadx[k] = static_cast<float>(slopes[0]);
    dady[k] = static_cast<float>(slopes[1]);
#else
    dadx[k] = static_cast<float>((d1 * e2y - d2 * e1y) / det);
    dady[k] = static_cast<float>((d2 * e1x - d1 * e2x) / det);
#endif
  }

  // Colours that do not vary over the triangle are turned into bytes once.
  bool constantColour = true;
  for (int k = kRed; k <= kAlpha; ++k) constantColour = constantColour && dadx[k] == 0 && dady[k] == 0;
  int used[kCount];
  int usedCount = 0;
  for (int i = 0; i < _usedCount; ++i)
    if ((!constantColour || _used[i] < kRed || _used[i] > kAlpha) && reads(_used[i])) used[usedCount++] = _used[i];
  if (constantColour) {
    pixel.red = toByte(attr[0][kRed]);
    pixel.green = toByte(attr[0][kGreen]);
    pixel.blue = toByte(attr[0][kBlue]);
    pixel.alpha = toByte(attr[0][kAlpha]);
    pixel.packed = packPixel(pixel.format, 0xFF000000u | std::uint32_t(pixel.red) << 16 |
                                               std::uint32_t(pixel.green) << 8 | std::uint32_t(pixel.blue));
  }
  const SpanFunction span = constantColour ? _constantSpan : _varyingSpan;
  // The step of the depth bit patterns is kept while triangles share their depth slope.
  if (!(dadx[kZ] == _depthSteps.slope())) _depthSteps = DepthSteps(dadx[kZ]);

  float values[kCount] = {};
  // Each attribute's value at the first corner and its slopes, widened once per triangle.
  double plane[3][kCount];
  for (int i = 0; i < usedCount; ++i) {
    const int k = used[i];
    plane[0][k] = attr[0][k], plane[1][k] = dadx[k], plane[2][k] = dady[k];
  }
  const Rect& s = _state.scissor;
  auto walk = [&](auto emit) {
    walkRows(X, Y, s, [&](int y, int xl, int xr) {
      emit(y, xl, xr, double(xl) + 0.5 - x0, double(y) + 0.5 - y0);
    });
  };
  // The one-colour depth spans are called directly, so that they join the row loop. A
  // triangle at one depth has every pixel's depth equal to its first corner's: the plane's
  // value there plus zero steps.
  const bool oneDepth = dadx[kZ] == 0 && dady[kZ] == 0;
  auto oneColour = [&](auto compare, auto write) {
    if (oneDepth) {
      const Fill16 depths(depthOf(attr[0][kZ])), colours(pixel.packed);
      const ImageView target = _target;
      std::uint16_t* const cells = _zbuffer->row(0);
      const int zPitch = _zbuffer->width(), rowEnd = _rowEnd;
      walk([depths, colours, target, cells, zPitch, rowEnd](int y, int xl, int xr, double, double) {
        const int n = xr - xl + 1;
        constantDepthSpan<decltype(compare)::value, decltype(write)::value>(
            target.row16(y) + xl, cells + static_cast<std::ptrdiff_t>(y) * zPitch + xl, n,
            xl + ((n + 7) & ~7) <= rowEnd, depths, colours);
      });
      return;
    }
    walk([&](int y, int xl, int xr, double fx, double fy) {
      values[kZ] = static_cast<float>(plane[0][kZ] + plane[1][kZ] * fx + plane[2][kZ] * fy);
      flatDepthSpan<decltype(compare)::value, decltype(write)::value>(y, xl, xr, values, dadx, pixel);
    });
  };
  using Less = std::integral_constant<int, kLess>;
  using LessEqual = std::integral_constant<int, kLessEqual>;
  using Always = std::integral_constant<int, kAlways>;
  using Write = std::true_type;
  using Keep = std::false_type;
  if (span == &Rasteriser::flatDepthSpan<kLess, true>)
    oneColour(Less{}, Write{});
  else if (span == &Rasteriser::flatDepthSpan<kLess, false>)
    oneColour(Less{}, Keep{});
  else if (span == &Rasteriser::flatDepthSpan<kLessEqual, true>)
    oneColour(LessEqual{}, Write{});
  else if (span == &Rasteriser::flatDepthSpan<kLessEqual, false>)
    oneColour(LessEqual{}, Keep{});
  else if (span == &Rasteriser::flatDepthSpan<kAlways, true>)
    oneColour(Always{}, Write{});
  else if (span == &Rasteriser::flatDepthSpan<kAlways, false>)
    oneColour(Always{}, Keep{});
  else if (span == &Rasteriser::flatSpan) {
    // Colours equal at the corners start above; these vary and yet have no slope.
    fillRows(X, Y, s, _target, pixel.packed);
  } else
    walk([&](int y, int xl, int xr, double fx, double fy) {
      for (int i = 0; i < usedCount; ++i) {
        const int k = used[i];
        values[k] = static_cast<float>(plane[0][k] + plane[1][k] * fx + plane[2][k] * fy);
      }
      (this->*span)(y, xl, xr, values, dadx, pixel);
    });
}

void Rasteriser::line(const RasterVertex& a, const RasterVertex& b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::max(std::fabs(dx), std::fabs(dy));
  if (length > kMaxCoordinate) return;
  const Rect& s = _state.scissor;
  // Only the part of the line inside the scissor rectangle is stepped (Liang-Barsky).
  float t0 = 0, t1 = 1;
  auto keep = [&](float p, float q) {
    if (p == 0) return q >= 0;
    const float r = q / p;
    if (p < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    return t0 <= t1;
  };
  if (!keep(-dx, a.x - float(s.left)) || !keep(dx, float(s.right) - a.x) || !keep(-dy, a.y - float(s.top)) ||
      !keep(dy, float(s.bottom) - a.y))
    return;
  const int steps = std::max(1, static_cast<int>(std::ceil(length)));
  const int first = static_cast<int>(std::floor(t0 * float(steps))), last = static_cast<int>(std::ceil(t1 * float(steps)));
  float fa[kCount], fb[kCount], value[kCount];
  fillAttributes(a, _state.perspective, true, true, fa);
  fillAttributes(b, _state.perspective, true, true, fb);
  for (int i = first; i <= last; ++i) {
    const float t = float(i) / float(steps);
    const int x = static_cast<int>(std::floor(a.x + dx * t)), y = static_cast<int>(std::floor(a.y + dy * t));
    if (x < s.left || x >= s.right || y < s.top || y >= s.bottom) continue;
    for (int k = 0; k < kCount; ++k) value[k] = fa[k] + (fb[k] - fa[k]) * t;
    shade(x, y, value);
  }
}

void Rasteriser::point(const RasterVertex& a) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || std::fabs(a.x) > kMaxCoordinate || std::fabs(a.y) > kMaxCoordinate)
    return;
  const int x = static_cast<int>(std::floor(a.x)), y = static_cast<int>(std::floor(a.y));
  const Rect& s = _state.scissor;
  if (x < s.left || x >= s.right || y < s.top || y >= s.bottom) return;
  float value[kCount];
  fillAttributes(a, _state.perspective, true, true, value);
  shade(x, y, value);
}

}  // namespace kov::platform::device3d
