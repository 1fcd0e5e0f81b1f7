/*
 * Computes the shell's pictures from formulas and its sounds sample by sample. The two backgrounds
 * start as a black image from blank and are coloured through put, which clips positions and clamps
 * colours, so the loops may add light without watching for overflow. A button needs a font, so it
 * is drawn on a surface with the platform's drawing calls and converted to an image at the end.
 * Sounds travel as bare sample bytes plus their format; encodeWav adds the header and writeWav
 * stores the result.
 */
#include "shellwriters/shell_writers.h"

#include <algorithm>
#include <cmath>

#include "platform/file_io.h"
#include "platform/gdi.h"

namespace shellwriters {

namespace {

// Pixels outside the image are dropped. Colours are clamped before the cast because converting an
// out-of-range double to a byte is undefined. Rows are packed without padding, three bytes a
// pixel, red first.
void put(kov::platform::BmpImage& img, int x, int y, double r, double g, double b) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * img.width + x) * 3;
  p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
  p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
  p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
}

kov::platform::BmpImage blank(int width, int height) {
  kov::platform::BmpImage img;
  img.width = width;
  img.height = height;
  img.bitsPerPixel = 24;
  img.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return img;
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

kov::platform::BmpImage menuBackground(int width, int height) {
  kov::platform::BmpImage img = blank(width, height);
  const double horizon = height * 0.68;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Sky: deep blue at the top, warm at the horizon.
      const double t = std::clamp(y / horizon, 0.0, 1.0);
      // Red and green follow t squared, so the warmth stays near the horizon: halfway down, red is
      // 12 + 218 * 0.25 = 66.5, while blue has already covered half its range.
      double r = mix(12, 230, t * t), g = mix(28, 130, t * t), b = mix(70, 80, t);
      // The sun low on the right.
      const double dx = x - width * 0.78, dy = y - horizon * 0.93;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double glow = std::exp(-d / (width * 0.08));
      r += 120 * glow;
      g += 90 * glow;
      b += 40 * glow;
      // The disc replaces the glow. It is set before the hills so that they can cover its lower
      // part.
      if (d < width * 0.035) r = 255, g = 235, b = 170;
      // Two ranges of hills.
      const double far = horizon - height * 0.06 * (1 + std::sin(x * 0.011) * 0.6 + std::sin(x * 0.037 + 1) * 0.3);
      // This ridge swings up to 6% of the height either side of the horizon, while the far one
      // stays above the horizon throughout.
      const double nearRidge = horizon + height * 0.05 * (std::sin(x * 0.007 + 2) * 0.8 + std::sin(x * 0.023) * 0.4);
      // Far hills keep a fifth of the colour behind them, which makes them look hazy and lets the
      // glow through.
      if (y > far) r = mix(r, 60, 0.8), g = mix(g, 50, 0.8), b = mix(b, 70, 0.8);
      // The near hills come last and ignore the colour so far, so they hide both sky and far
      // range. The + 1 keeps the divisor above zero.
      if (y > nearRidge) {
        const double depth = (y - nearRidge) / (height - nearRidge + 1);
        r = mix(40, 20, depth), g = mix(45, 30, depth), b = mix(40, 25, depth);
      }
      put(img, x, y, r, g, b);
    }
  }
  // A contrail climbing across the sky.
  for (int x = 0; x < width; ++x) {
    // At 640 x 480 the trail starts at about row 216 on the left and reaches about row 11 on the
    // right, with a wobble of three rows.
    const double cy = height * 0.45 - x * 0.32 + std::sin(x * 0.02) * 3;
    for (int k = -2; k <= 2; ++k) {
      const int y = static_cast<int>(cy) + k;
      // The old pixel is read directly below, without put's bounds check, so rows outside the
      // image must be skipped here.
      if (y < 0 || y >= height) continue;
      // Opacity is 1, 2/3 and 1/3 from the middle row outwards, and fades in from nothing at the
      // left edge to full at 60% of the width.
      const double a = (1.0 - std::abs(k) / 3.0) * std::min(1.0, x / (width * 0.6));
      std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      put(img, x, y, mix(p[0], 250, a * 0.7), mix(p[1], 250, a * 0.7), mix(p[2], 255, a * 0.7));
    }
  }
  return img;
}

kov::platform::BmpImage messageBoxBackground(int width, int height) {
  kov::platform::BmpImage img = blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The frame is tested first and wins where both hold. The inner lines run on past their
      // corners until they meet it.
      const bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      const bool inner = x == 5 || y == 5 || x == width - 6 || y == height - 6;
      const double t = static_cast<double>(y) / height;
      if (frame) put(img, x, y, 170, 200, 230);
      else if (inner) put(img, x, y, 80, 110, 150);
      else put(img, x, y, mix(30, 14, t), mix(48, 24, t), mix(84, 48, t));
    }
  }
  return img;
}

kov::platform::BmpImage messageBoxButton(const std::string& label, int state, int minWidth) {
  const std::shared_ptr<kov::platform::Font> font = kov::platform::Font::create("Arial", -13, 700);
  // Without a font the button still gets made, 25 pixels high and minWidth wide (at least 24), but
  // bare of its label.
  const int textWidth = font ? font->textWidth(label) : 0;
  const int textHeight = font ? font->lineHeight() : 13;
  const int width = std::max(minWidth, textWidth + 24);
  const int height = textHeight + 12;
  kov::platform::Surface surface(width, height, kov::platform::PixelFormat::XRGB8888);
  kov::platform::DeviceContext dc(surface);
  // Lighter when up, darker as it goes down, grey when disabled.
  static constexpr kov::platform::Rgb kFill[4] = {{70, 104, 150}, {56, 86, 126}, {40, 64, 98}, {70, 74, 80}};
  static constexpr kov::platform::Rgb kText[4] = {{255, 255, 255}, {235, 240, 245}, {215, 225, 235}, {150, 150, 150}};
  // An out-of-range state is drawn as the nearest one: -1 as up, 7 as disabled.
  const int s = std::clamp(state, 0, 3);
  dc.fillRect(surface.bounds(), {14, 24, 48});
  for (int y = 0; y < height; ++y) {
    const double t = static_cast<double>(y) / height;
    const kov::platform::Rgb c = kFill[s];
    // The pressed button is lit from below and the others from above, which makes it look sunken.
    const double shade = (s == 2 ? 0.85 + 0.3 * t : 1.15 - 0.3 * t);
    dc.fillRect({1, y, width - 1, y + 1},
                {static_cast<std::uint8_t>(std::clamp(c.r * shade, 0.0, 255.0)),
                 static_cast<std::uint8_t>(std::clamp(c.g * shade, 0.0, 255.0)),
                 static_cast<std::uint8_t>(std::clamp(c.b * shade, 0.0, 255.0))});
  }
  // With no brush the rectangle draws only its outline; a filled one would cover the shading.
  dc.selectBrush(kov::platform::Brush::none());
  dc.selectPen(kov::platform::Pen::solid(s == 3 ? kov::platform::Rgb{110, 110, 110} : kov::platform::Rgb{170, 200, 230}));
  dc.rectangle(0, 0, width, height);
  if (font) {
    // The label moves right and down with the button, by one pixel half down and two when down.
    const int shift = s == 1 ? 1 : s == 2 ? 2 : 0;
    dc.selectFont(font);
    dc.setBkMode(kov::platform::BackgroundMode::Transparent);
    dc.setTextColor(kText[s]);
    kov::platform::Rect area{shift, (height - textHeight) / 2 + shift, width + shift, height};
    dc.drawText(label, &area, kov::platform::DT_CENTER | kov::platform::DT_SINGLELINE);
  }
  return kov::platform::surfaceToBmp(surface);
}

const std::vector<ButtonSet>& messageBoxButtonSets() {
  static const std::vector<ButtonSet> sets = {{"MBGOk", "OK"},       {"MBGCancel", "CANCEL"}, {"MBGYes", "YES"},
                                              {"MBGNo", "NO"},       {"MBGCan", "CANCEL"},    {"MBGDeb", "DEBRIEF"},
                                              {"MBGFly", "FLY"},     {"MBGExit", "EXIT"}};
  return sets;
}

kov::platform::WavSound clickSound(double frequencyHz, int milliseconds, int sampleRate) {
  kov::platform::WavSound sound;
  sound.channels = 1;
  sound.sampleRate = sampleRate;
  sound.bitsPerSample = 16;
  // The division drops a part sample: 30 ms at 22050 Hz gives 661. A zero duration gives a sound
  // without data.
  const int samples = sampleRate * milliseconds / 1000;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    // The tone falls to about 5% of its strength after 50 ms.
    const double envelope = std::exp(-t * 60.0);
    const auto v = static_cast<std::int16_t>(std::lround(12000.0 * envelope * std::sin(2 * M_PI * frequencyHz * t)));
    sound.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    sound.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return sound;
}

std::vector<std::uint8_t> encodeWav(const kov::platform::WavSound& sound) {
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* fourCC) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(fourCC[i]));
  };
  const std::uint32_t dataSize = static_cast<std::uint32_t>(sound.data.size());
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(sound.channels * sound.bitsPerSample / 8);
  tag("RIFF");
  // The RIFF size leaves out its own eight-byte header but counts the pad byte: 440 data bytes
  // give 476 in a file of 484.
  u32(36 + dataSize + (dataSize & 1));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(sound.channels));
  u32(static_cast<std::uint32_t>(sound.sampleRate));
  u32(static_cast<std::uint32_t>(sound.sampleRate) * blockAlign);
  u16(blockAlign);
  u16(static_cast<std::uint16_t>(sound.bitsPerSample));
  tag("data");
  u32(dataSize);
  for (std::uint8_t byte : sound.data) out.push_back(byte);
  // RIFF chunks start on even offsets, so odd data gets a zero byte that the data chunk's own size
  // does not count.
  if (dataSize & 1) out.push_back(0);
  return out;
}

bool writeWav(const std::string& path, const kov::platform::WavSound& sound) {
  return kov::platform::writeFileBytes(path, encodeWav(sound));
}

}  // namespace shellwriters
