#include "platform/device3d/rasteriser.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/device3d/pixel_codec.h"

namespace kov::platform::device3d {

namespace {

enum Attribute { kZ, kRhw, kU, kV, kRed, kGreen, kBlue, kAlpha, kSpecRed, kSpecGreen, kSpecBlue, kFog, kCount };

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

void fillAttributes(const RasterVertex& v, bool perspective, float* out) {
  out[kZ] = v.z;
  out[kRhw] = v.rhw;
  out[kU] = perspective ? v.u * v.rhw : v.u;
  out[kV] = perspective ? v.v * v.rhw : v.v;
  for (int i = 0; i < 4; ++i) out[kRed + i] = v.colour[i];
  for (int i = 0; i < 3; ++i) out[kSpecRed + i] = v.specular[i];
  out[kFog] = v.fog;
}

float wrapUnit(float u) {
  if (!std::isfinite(u)) return 0;
  return u - std::floor(u);
}

}  // namespace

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
    _textureFormat = t->format();
    const std::optional<std::uint32_t> key = t->colorKey();
    _keyed = _state.colourKey && key.has_value();
    _key = key ? static_cast<std::uint16_t>(*key) : 0;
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
  p.textureAlpha = _state.texture && hasAlphaChannel(_state.texture->format());
  p.format = _targetIs565 ? PixelFormat::RGB565 : PixelFormat::RGB555;
  _varyingSpan = spanFor(false);
}

template <PixelFormat F>
std::uint32_t Rasteriser::texel(int x, int y, std::uint16_t& raw) const {
  const std::uint8_t* row = _texels + static_cast<std::ptrdiff_t>(y) * _texturePitch;
  if constexpr (F == PixelFormat::Palette8) {
    raw = row[x];
    return 0xFF000000u | (_state.texture->palette()[raw] & 0xFFFFFF);
  } else {
    raw = reinterpret_cast<const std::uint16_t*>(row)[x];
    return unpackPixel(F, raw);
  }
}

// One decoder per texture format, chosen once per pixel rather than once per texel.
std::uint32_t Rasteriser::sample(float u, float v, bool& discard) const {
  switch (_textureFormat) {
    case PixelFormat::RGB565: return sampleAs<PixelFormat::RGB565>(u, v, discard);
    case PixelFormat::RGB555: return sampleAs<PixelFormat::RGB555>(u, v, discard);
    case PixelFormat::ARGB4444: return sampleAs<PixelFormat::ARGB4444>(u, v, discard);
    case PixelFormat::ARGB1555: return sampleAs<PixelFormat::ARGB1555>(u, v, discard);
    case PixelFormat::Palette8: return sampleAs<PixelFormat::Palette8>(u, v, discard);
    default: return 0;
  }
}

template <PixelFormat F>
std::uint32_t Rasteriser::sampleAs(float u, float v, bool& discard) const {
  const int w = _textureWidth, h = _textureHeight;
  u = wrapUnit(u);
  v = wrapUnit(v);
  const int nx = std::min(static_cast<int>(u * w), w - 1);
  const int ny = std::min(static_cast<int>(v * h), h - 1);
  std::uint16_t raw = 0;
  const std::uint32_t nearest = texel<F>(nx, ny, raw);
  if (_keyed && raw == _key) {
    discard = true;
    return 0;
  }
  if (!_state.linearFilter) return nearest;

  const float fx = u * w - 0.5f, fy = v * h - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const int wx = static_cast<int>((fx - x0f) * 256.0f), wy = static_cast<int>((fy - y0f) * 256.0f);
  // x0f and y0f lie in -1 .. size - 1, so one step wraps them.
  const int x0 = x0f < 0 ? w - 1 : static_cast<int>(x0f), y0 = y0f < 0 ? h - 1 : static_cast<int>(y0f);
  const int xs[2] = {x0, x0 + 1 == w ? 0 : x0 + 1}, ys[2] = {y0, y0 + 1 == h ? 0 : y0 + 1};
  std::uint32_t c[4];
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      std::uint16_t r = 0;
      std::uint32_t value = texel<F>(xs[i], ys[j], r);
      // Keyed neighbours would bleed the key colour into the edge: use the kept texel.
      if (_keyed && r == _key) value = nearest;
      c[j * 2 + i] = value;
    }
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int c00 = (c[0] >> shift) & 0xFF, c10 = (c[1] >> shift) & 0xFF;
    const int c01 = (c[2] >> shift) & 0xFF, c11 = (c[3] >> shift) & 0xFF;
    const int top = c00 * (256 - wx) + c10 * wx, bottom = c01 * (256 - wx) + c11 * wx;
    const int value = (top * (256 - wy) + bottom * wy + (1 << 15)) >> 16;
    out |= std::uint32_t(std::min(value, 255)) << shift;
  }
  return out;
}

template <bool kDepth, bool kTexture, bool kBlend, bool kVaryingColour>
inline void Rasteriser::shadeAs(int x, int y, const float* a, const PixelSetup& p) {
  std::uint16_t depth = 0;
  std::uint16_t* zcell = nullptr;
  if constexpr (kDepth) {
    // Written so that a depth that is not a number also lands inside the range.
    const float z = a[kZ] > 0.0f ? (a[kZ] < 1.0f ? a[kZ] : 1.0f) : 0.0f;
    depth = static_cast<std::uint16_t>(z * 65535.0f + 0.5f);
    zcell = _zbuffer->row(y) + x;
    if (!(int{depth} < int{*zcell} + p.zBias)) return;
  }

  int r, g, b, alpha;
  if constexpr (kVaryingColour) {
    r = toByte(a[kRed]), g = toByte(a[kGreen]), b = toByte(a[kBlue]), alpha = toByte(a[kAlpha]);
  } else {
    r = p.red, g = p.green, b = p.blue, alpha = p.alpha;
  }
  if constexpr (kTexture) {
    float u = a[kU], v = a[kV];
    if (_state.perspective && a[kRhw] > 0) {
      u /= a[kRhw];
      v /= a[kRhw];
    }
    bool discard = false;
    const std::uint32_t texel = sample(u, v, discard);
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
  std::uint16_t* pixel = _target.row16(y) + x;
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

template <bool kDepth, bool kTexture, bool kBlend, bool kVaryingColour>
void Rasteriser::spanAs(int y, int xl, int xr, float* values, const float* step, const PixelSetup& p) {
  // Held in locals so that the compiler keeps them in registers, and stepped only where
  // the pixel reads them; every value still takes the same float additions in the same
  // order, so the pixels do not change.
  float a[kCount], d[kCount];
  std::copy(values, values + kCount, a);
  std::copy(step, step + kCount, d);
  const bool specular = p.specular, fog = p.fog;
  if constexpr (!kTexture && !kBlend && !kVaryingColour) {
    if (!specular && !fog) {
      // One colour for the whole span: only the depth changes from pixel to pixel.
      const std::uint16_t colour = packPixel(
          p.format, 0xFF000000u | std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | std::uint32_t(p.blue));
      std::uint16_t* pixel = _target.row16(y);
      if constexpr (kDepth) {
        std::uint16_t* zrow = _zbuffer->row(y);
        float z = a[kZ];
        const float dz = d[kZ];
        const int bias = p.zBias;
        const bool write = p.zWrite;
        for (int x = xl; x <= xr; ++x, z += dz) {
          const float clamped = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
          const auto depth = static_cast<std::uint16_t>(clamped * 65535.0f + 0.5f);
          if (!(int{depth} < int{zrow[x]} + bias)) continue;
          pixel[x] = colour;
          if (write) zrow[x] = depth;
        }
      } else {
        std::fill(pixel + xl, pixel + xr + 1, colour);
      }
      return;
    }
  }
  for (int x = xl; x <= xr; ++x) {
    shadeAs<kDepth, kTexture, kBlend, kVaryingColour>(x, y, a, p);
    if constexpr (kDepth) a[kZ] += d[kZ];
    if constexpr (kTexture) {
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

Rasteriser::SpanFunction Rasteriser::spanFor(bool constantColour) const {
  // Every combination of the four choices, indexed by their bits.
  static constexpr SpanFunction kSpans[16] = {
      &Rasteriser::spanAs<false, false, false, true>, &Rasteriser::spanAs<true, false, false, true>,
      &Rasteriser::spanAs<false, true, false, true>,  &Rasteriser::spanAs<true, true, false, true>,
      &Rasteriser::spanAs<false, false, true, true>,  &Rasteriser::spanAs<true, false, true, true>,
      &Rasteriser::spanAs<false, true, true, true>,   &Rasteriser::spanAs<true, true, true, true>,
      &Rasteriser::spanAs<false, false, false, false>, &Rasteriser::spanAs<true, false, false, false>,
      &Rasteriser::spanAs<false, true, false, false>,  &Rasteriser::spanAs<true, true, false, false>,
      &Rasteriser::spanAs<false, false, true, false>,  &Rasteriser::spanAs<true, false, true, false>,
      &Rasteriser::spanAs<false, true, true, false>,   &Rasteriser::spanAs<true, true, true, false>,
  };
  const bool depth = _state.zTest && _zbuffer;
  const int index = (depth ? 1 : 0) | (_state.texture ? 2 : 0) | (_state.alphaBlend ? 4 : 0) | (constantColour ? 8 : 0);
  return kSpans[index];
}

void Rasteriser::shade(int x, int y, const float* a) {
  float values[kCount];
  std::copy(a, a + kCount, values);
  static constexpr float kNoStep[kCount] = {};
  (this->*_varyingSpan)(y, x, x, values, kNoStep, _pixel);
}

void Rasteriser::triangle(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc,
                          const RasterVertex& flat) {
  const RasterVertex* v[3] = {&va, &vb, &vc};
  for (const RasterVertex* p : v)
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || std::fabs(p->x) > kMaxCoordinate ||
        std::fabs(p->y) > kMaxCoordinate)
      return;
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  float attr[3][kCount];
  for (int i = 0; i < 3; ++i) {
    fillAttributes(*v[i], _state.perspective, attr[i]);
    if (!_state.gouraud) {
      for (int k = 0; k < 4; ++k) attr[i][kRed + k] = flat.colour[k];
      for (int k = 0; k < 3; ++k) attr[i][kSpecRed + k] = flat.specular[k];
    }
  }
  // Attribute planes from the snapped positions.
  const double x0 = double(X[0]) / kSub, y0 = double(Y[0]) / kSub;
  const double e1x = double(X[1] - X[0]) / kSub, e1y = double(Y[1] - Y[0]) / kSub;
  const double e2x = double(X[2] - X[0]) / kSub, e2y = double(Y[2] - Y[0]) / kSub;
  const double det = e1x * e2y - e2x * e1y;
  float dadx[kCount], dady[kCount];
  for (int k = 0; k < kCount; ++k) {
    const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
    dadx[k] = static_cast<float>((d1 * e2y - d2 * e1y) / det);
    dady[k] = static_cast<float>((d2 * e1x - d1 * e2x) / det);
  }

  const Rect& s = _state.scissor;
  const std::int64_t yMinSub = std::min({Y[0], Y[1], Y[2]}), yMaxSub = std::max({Y[0], Y[1], Y[2]});
  const std::int64_t yStart = std::max<std::int64_t>(ceilDiv(yMinSub - kSub / 2, kSub), s.top);
  const std::int64_t yEnd = std::min<std::int64_t>(floorDiv(yMaxSub - kSub / 2, kSub), s.bottom - 1);
  if (yStart > yEnd) return;

  // Each edge, as the line dx * (py - yj) - dy * (px - xj) = 0 with the fill rule's bias,
  // bounds the span from the left (dy < 0) or the right (dy > 0). Its bound is the floor
  // of P(y) / |dy| for P(y) = dx * (py - yj) + dy * xj - bias, a value that grows by
  // dx * kSub per row: the quotient and remainder are carried from row to row, so each
  // edge divides twice per triangle, not on every row.
  struct EdgeWalk {
    int side;  // -1 left, 1 right, 0 horizontal
    std::int64_t p, step;  // P(y) and its step, for horizontal edges
    std::int64_t quotient, remainder, divisor, stepQuotient, stepRemainder;
  } walks[3];
  const std::int64_t pyStart = yStart * kSub + kSub / 2;
  for (int e = 0; e < 3; ++e) {
    const int j = e, k = (e + 1) % 3;
    const std::int64_t dx = X[k] - X[j], dy = Y[k] - Y[j];
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    const std::int64_t bias = topLeft ? 0 : 1;
    EdgeWalk& w = walks[e];
    w.p = dx * (pyStart - Y[j]) + dy * X[j] - bias;
    w.step = dx * kSub;
    w.side = dy < 0 ? -1 : (dy > 0 ? 1 : 0);
    if (w.side != 0) {
      w.divisor = dy < 0 ? -dy : dy;
      w.quotient = floorDiv(w.p, w.divisor);
      w.remainder = w.p - w.quotient * w.divisor;
      w.stepQuotient = floorDiv(w.step, w.divisor);
      w.stepRemainder = w.step - w.stepQuotient * w.divisor;
    }
  }

  // Colours that do not vary over the triangle are turned into bytes once.
  bool constantColour = true;
  for (int k = kRed; k <= kAlpha; ++k) constantColour = constantColour && dadx[k] == 0 && dady[k] == 0;
  PixelSetup pixel = _pixel;
  if (constantColour) {
    pixel.red = toByte(attr[0][kRed]);
    pixel.green = toByte(attr[0][kGreen]);
    pixel.blue = toByte(attr[0][kBlue]);
    pixel.alpha = toByte(attr[0][kAlpha]);
  }
  const SpanFunction span = constantColour ? spanFor(true) : _varyingSpan;

  float values[kCount];
  for (std::int64_t y = yStart; y <= yEnd; ++y) {
    std::int64_t xl = s.left, xr = s.right - 1;
    for (EdgeWalk& w : walks) {
      if (w.side < 0) {
        xl = std::max(xl, -((w.quotient + kSub / 2) >> kSubBits));
      } else if (w.side > 0) {
        xr = std::min(xr, (w.quotient - kSub / 2) >> kSubBits);
      } else if (w.p < 0) {
        xr = xl - 1;
      }
      w.p += w.step;
      if (w.side != 0) {
        w.quotient += w.stepQuotient;
        w.remainder += w.stepRemainder;
        if (w.remainder >= w.divisor) {
          w.remainder -= w.divisor;
          ++w.quotient;
        }
      }
    }
    if (xl > xr) continue;
    const double fx = double(xl) + 0.5 - x0, fy = double(y) + 0.5 - y0;
    for (int k = 0; k < kCount; ++k) values[k] = static_cast<float>(attr[0][k] + dadx[k] * fx + dady[k] * fy);
    (this->*span)(static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr), values, dadx, pixel);
  }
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
  fillAttributes(a, _state.perspective, fa);
  fillAttributes(b, _state.perspective, fb);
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
  fillAttributes(a, _state.perspective, value);
  shade(x, y, value);
}

}  // namespace kov::platform::device3d
