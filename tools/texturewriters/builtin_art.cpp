#include "texturewriters/builtin_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

namespace texturewriters {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kCyanIndex = 255;

std::uint32_t argb(float a, float r, float g, float b) {
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// frames side by side, each side x side; shade(frame, u, v) with u, v in 0..1 over a frame.
ArgbPicture strip(int frames, int side, int height, const std::function<std::uint32_t(int, float, float)>& shade) {
  ArgbPicture p;
  p.width = frames * side;
  p.height = height;
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The layer takes frame 0 from the right-hand end of a strip.
      const int frame = frames - 1 - x / side;
      const float u = (float(x % side) + 0.5f) / float(side), v = (float(y) + 0.5f) / float(height);
      p.pixels[static_cast<std::size_t>(y) * p.width + x] = shade(frame, u, v);
    }
  return p;
}

float radial(float u, float v) {
  const float dx = u - 0.5f, dy = v - 0.5f;
  return std::sqrt(dx * dx + dy * dy) * 2.0f;  // 0 at the centre, 1 at the edge's middle
}

// 1 inside the frame's inscribed circle, falling to 0 at its rim, so no sprite shows its square.
float rim(float u, float v) { return std::clamp((1.0f - radial(u, v)) * 5.0f, 0.0f, 1.0f); }

float glow(float d, float sharpness) { return std::clamp(1.0f - d, 0.0f, 1.0f) * std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), sharpness); }

// A small deterministic noise for puffy shapes.
float noise(int frame, float u, float v) {
  const float s = std::sin(u * 7.0f + frame * 1.3f) * std::cos(v * 6.0f - frame * 0.7f) +
                  0.4f * std::sin((u - v) * 11.0f + frame * 2.1f);
  return 0.55f + 0.3f * s;
}

Pal16Picture toPal(const ArgbPicture& p) {
  Pal16Picture out{p.width, p.height, {}};
  out.pixels.reserve(p.pixels.size());
  for (std::uint32_t c : p.pixels) out.pixels.push_back(toArgb4444(c));
  return out;
}

// The picture with its rows in the opposite order.
ArgbPicture bottomUp(const ArgbPicture& p) {
  ArgbPicture out{p.width, p.height, {}};
  out.pixels.reserve(p.pixels.size());
  for (int y = p.height - 1; y >= 0; --y) {
    const auto row = p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.width;
    out.pixels.insert(out.pixels.end(), row, row + p.width);
  }
  return out;
}

void addAlphaPicture(std::vector<ArtFile>& files, const std::string& name, const ArgbPicture& picture) {
  const std::string base = name.substr(0, name.rfind('.'));
  std::string ext = name.substr(name.rfind('.'));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Alpha pictures are stored bottom row first, as a TGA with its origin at the lower left
  // is: the layer copies the rows in file order and mirrors v, so the picture stands upright
  // on screen like its bitmap fallback, whose rows come top first.
  const ArgbPicture stored = bottomUp(picture);
  files.push_back({name, ext == ".pal" ? encodePal(toPal(stored)) : encodeTga32(stored)});
  files.push_back({base + ".bmp", encodeBmp8(toIndexedWithCyanKey(picture))});
}

}  // namespace

IndexedPicture toIndexedWithCyanKey(const ArgbPicture& picture) {
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  for (int i = 0; i < 216; ++i) out.colours[i] = (i / 36 * 51) << 16 | (i / 6 % 6 * 51) << 8 | (i % 6 * 51);
  out.colours[kCyanIndex] = 0x00FFFF;
  out.indices.reserve(picture.pixels.size());
  for (std::uint32_t c : picture.pixels) {
    if ((c >> 24) < 96) {
      out.indices.push_back(kCyanIndex);
      continue;
    }
    auto level = [](std::uint32_t channel) { return (channel * 5 + 127) / 255; };
    const std::uint32_t r = level((c >> 16) & 0xFF), g = level((c >> 8) & 0xFF), b = level(c & 0xFF);
    std::uint32_t index = r * 36 + g * 6 + b;
    if (index == 0 * 36 + 5 * 6 + 5) index = 0 * 36 + 4 * 6 + 5;  // keep pure cyan for the key
    out.indices.push_back(static_cast<std::uint8_t>(index));
  }
  return out;
}

std::vector<ArtFile> builtinTextureFiles() {
  std::vector<ArtFile> files;

  // Afterburner flame: u runs round the nozzle ring, v from the nozzle (1) to the tip (0).
  addAlphaPicture(files, "afterburn.tga", strip(1, 64, 64, [](int, float u, float v) {
                    const float streak = 0.75f + 0.25f * std::sin(u * 2 * kPi * 6);
                    const float heat = v * streak;
                    return argb(std::clamp(v * 1.2f, 0.0f, 1.0f) * streak, 1.0f, 0.45f + 0.55f * heat,
                                0.15f + 0.85f * heat * heat);
                  }));
  // Muzzle flash: a bright core along the barrel's axis, fading at the tip.
  addAlphaPicture(files, "gunFire.tga", strip(1, 32, 32, [](int, float u, float v) {
                    const float across = 1.0f - std::fabs(u - 0.5f) * 2.0f;
                    const float along = 1.0f - v;
                    const float a = std::clamp(across * across * (0.4f + along), 0.0f, 1.0f);
                    return argb(a, 1.0f, 0.85f + 0.15f * across, 0.35f * across);
                  }));
  addAlphaPicture(files, "gunBullet.tga", strip(1, 16, 16, [](int, float u, float v) {
                    const float g = glow(radial(u, v), 1.5f);
                    return argb(g, 1.0f, 1.0f, 0.7f + 0.3f * g);
                  }));
  // Tracer streak: u runs from the bullet (0) to the tail (1), v across. Tracers are only a
  // pixel or two wide, so the streak stays bright over most of its width.
  addAlphaPicture(files, "gunHaze.tga", strip(1, 32, 16, [](int, float u, float v) {
                    const float across = std::clamp((1.0f - std::fabs(v - 0.5f) * 2.0f) * 2.5f, 0.0f, 1.0f);
                    return argb(across * (1.0f - 0.6f * u), 1.0f, 0.9f, 0.5f);
                  }));
  addAlphaPicture(files, "Lens4.pal", strip(4, 64, 64, [](int frame, float u, float v) {
                    const float d = radial(u, v);
                    const float ring = std::exp(-std::pow((d - 0.25f * (frame + 1)) * 8.0f, 2.0f));
                    const float a = frame == 0 ? glow(d, 2.0f) : 0.6f * ring;
                    return argb(a, 1.0f, 0.9f - 0.1f * frame, 0.6f + 0.1f * frame);
                  }));
  addAlphaPicture(files, "AirExp1.pal", strip(8, 32, 32, [](int frame, float u, float v) {
                    const float grow = 0.35f + 0.08f * frame;
                    const float d = radial(u, v) / (grow * 2.0f);
                    const float a = std::clamp((1.0f - d) * noise(frame, u, v) * 2.0f, 0.0f, 1.0f) * (1.0f - frame / 9.0f) *
                                    rim(u, v);
                    return argb(a, 1.0f, 0.8f - 0.07f * frame, 0.3f - 0.03f * frame);
                  }));
  auto smoke = [](int frame, float u, float v) {
    const float d = radial(u, v) / (0.7f + 0.04f * frame);
    const float a = std::clamp((1.0f - d) * noise(frame, u, v) * 1.6f, 0.0f, 1.0f) * 0.8f * rim(u, v);
    const float grey = 0.55f + 0.2f * noise(frame + 3, v, u);
    return argb(a, grey, grey, grey);
  };
  addAlphaPicture(files, "smoke3.pal", strip(8, 32, 32, smoke));
  addAlphaPicture(files, "smokeseg.pal", strip(4, 32, 32, smoke));
  addAlphaPicture(files, "trail.tga", strip(4, 32, 32, [](int frame, float u, float v) {
                    const float across = 1.0f - std::fabs(v - 0.5f) * 2.0f;
                    return argb(across * across * (0.5f + 0.1f * frame) * (0.8f + 0.2f * std::sin(u * 6.28f)), 1, 1, 1);
                  }));
  addAlphaPicture(files, "missFLR.tga", strip(4, 32, 32, [](int frame, float u, float v) {
                    const float g = glow(radial(u, v), 1.0f + frame * 0.5f);
                    return argb(g, 1.0f, 0.95f, 0.75f + 0.25f * g);
                  }));
  addAlphaPicture(files, "w_splash.TGA", strip(8, 32, 32, [](int frame, float u, float v) {
                    // A plume rising from the water, highest in the middle, with a soft crest;
                    // it thins out just above the frame's bottom edge, so filtering that wraps
                    // round the frame draws no line along its top.
                    const float across = (u - 0.5f) / 0.42f;
                    const float profile = std::max(0.0f, 1.0f - across * across);
                    const float crest = 1.0f - (0.3f + 0.08f * frame) * (0.35f + 0.65f * profile);
                    const float rise = std::clamp((v - crest) / 0.15f, 0.0f, 1.0f);
                    const float base = std::clamp((0.97f - v) / 0.1f, 0.0f, 1.0f);
                    const float a = std::sqrt(profile) * rise * base * noise(frame, u, v) * (1.0f - frame / 10.0f);
                    return argb(std::clamp(a * 1.6f, 0.0f, 1.0f), 0.9f, 0.95f, 1.0f);
                  }));
  addAlphaPicture(files, "w_circle.TGA", strip(4, 32, 32, [](int frame, float u, float v) {
                    const float d = radial(u, v);
                    const float ring = std::exp(-std::pow((d - 0.2f - 0.2f * frame) * 10.0f, 2.0f));
                    return argb(ring * (1.0f - frame * 0.2f), 0.85f, 0.92f, 1.0f);
                  }));

  // Chaff: an 8-bit strip of sparkles on the cyan key.
  IndexedPicture chaff;
  chaff.width = 4 * 16;
  chaff.height = 16;
  chaff.colours[0] = 0x00FFFF;
  chaff.colours[1] = 0xE0E0E0;
  chaff.colours[2] = 0xA0A0A8;
  chaff.indices.assign(static_cast<std::size_t>(chaff.width) * chaff.height, 0);
  for (int frame = 0; frame < 4; ++frame)
    for (int k = 0; k < 10; ++k) {
      const int x = frame * 16 + (k * 7 + frame * 3) % 16, y = (k * 5 + frame * 11) % 16;
      chaff.indices[static_cast<std::size_t>(y) * chaff.width + x] = static_cast<std::uint8_t>(1 + k % 2);
    }
  files.push_back({"chaff.bmp", encodeBmp8(chaff)});

  // The colour-key test picture: cyan over the top half, a grey block below.
  IndexedPicture cyan;
  cyan.width = cyan.height = 32;
  cyan.colours[0] = 0x808080;
  cyan.colours[1] = 0x00FFFF;
  cyan.indices.assign(32 * 32, 1);
  for (int y = 16; y < 32; ++y)
    for (int x = 8; x < 24; ++x) cyan.indices[static_cast<std::size_t>(y) * 32 + x] = 0;
  files.push_back({"cyan.bmp", encodeBmp8(cyan)});

  return files;
}

std::vector<ArtFile> cloudTextureFiles(int side) {
  std::vector<ArtFile> files;
  // Periodic noise, so each texture repeats across the dome without a seam.
  for (int variant = 0; variant < 6; ++variant) {
    const float coverage = 0.55f + 0.05f * float(variant);
    ArgbPicture p;
    p.width = p.height = side;
    p.pixels.resize(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float u = 2 * kPi * (float(x) + 0.5f) / float(side), v = 2 * kPi * (float(y) + 0.5f) / float(side);
        float n = 0, amplitude = 0.5f;
        for (int octave = 1; octave <= 16; octave *= 2) {
          const float k = float(octave), phase = float(variant) * 1.7f + k;
          n += amplitude * (std::sin(k * u + phase) * std::cos(k * v - 0.6f * phase) +
                            0.6f * std::sin(k * (u + v) + 2.3f * phase));
          amplitude *= 0.55f;
        }
        const float density = std::clamp((n * 0.5f + 0.5f - (1.0f - coverage)) * 1.8f, 0.0f, 1.0f);
        const float shade = 0.82f + 0.18f * density;
        p.pixels[static_cast<std::size_t>(y) * side + x] = argb(density * 0.9f, shade, shade, std::min(1.0f, shade + 0.04f));
      }
    addAlphaPicture(files, "Cloud256_" + std::to_string(variant) + ".pal", p);
  }
  return files;
}

}  // namespace texturewriters
