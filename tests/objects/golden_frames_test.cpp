// Whole frames of the object layer's drawing paths, each held to the hash of the frame drawn
// when the table was made: trails, effect events (explosions, smoke and splashes, polygonal
// fragments), the black-out and red-out overlay, the sky with the sun, the cloud layer from
// below and inside, and the display list's sorted models with their shadows. Every scene
// runs from a fixed random sequence, so a change that moves one pixel of its path shows.
// When a drawing path is changed on purpose, the failure message gives the new hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/effects_fixture.h"
#include "platform/random.h"
#include "texturewriters/builtin_art.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

std::uint64_t frameHash(const kov::platform::Surface& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      std::uint32_t v = s.pixel(x, y);
      for (int i = 0; i < 2; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
    }
  return h;
}

// The frame's hash; the frame is kept as a picture to look at after a run.
std::uint64_t keep(const EffectsRig& f, const std::string& name) {
  f.savePicture("golden_" + name + ".bmp");
  return frameHash(f.rig.surface);
}

// Holds the random source for one scene.
struct FixedRandom {
  kov::platform::ScriptedRandom source;
  explicit FixedRandom(std::vector<int> values) : source(std::move(values)) { kov::platform::setRandomSource(&source); }
  ~FixedRandom() { kov::platform::setRandomSource(nullptr); }
};

// Two contrails curving across the view and a climbing missile trail with its head flare,
// over the cleared view.
std::uint64_t trailsScene() {
  EffectsRig f(true, kWidth, kHeight);
  FixedRandom fixed({15, 4, 9});
  f.flyContrailsAndAMissile(40, 0.1f, 0);
  return keep(f, "trails");
}

// A ring with its fireball, and a lens flare.
std::uint64_t explosionScene() {
  EffectsRig f(true, kWidth, kHeight);
  FixedRandom fixed({3, 7, 11, 20000, 9, 14, 1, 5});
  f.rig.layer.LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
  f.camera[1] = -90, f.camera[2] = 14;
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kRing | EffectFlag::kFireball, 4.0f, 0, 0, 6));
  for (int i = 0; i < 12; ++i) {
    if (i == 11) f.rig.layer.StartEvent(effectRequest(EffectFlag::kLensFlare, 1.0f, -8, 0, 9));
    f.frame(0.05f, 0);
  }
  return keep(f, "explosion");
}

// Dark and light debris flying a few metres in front of the camera, against the sky.
std::uint64_t debrisScene() {
  EffectsRig f(true, kWidth, kHeight);
  FixedRandom fixed({3, 7, 11, 9, 14, 1, 5, 12, 2});
  f.camera[1] = -14, f.camera[2] = 8;
  EffectEventDesc dark = effectRequest(EffectFlag::kDebris, 3.0f, -2, 0, 9);
  EffectEventDesc light = effectRequest(EffectFlag::kDebris | EffectFlag::kLightDebris, 3.0f, 3, 2, 9);
  dark.speedFactor = light.speedFactor = 1.0f;
  f.rig.layer.StartEvent(dark);
  f.rig.layer.StartEvent(light);
  for (int i = 0; i < 8; ++i) f.frame(0.05f);
  return keep(f, "debris");
}

// A smoke column, a smoke trail raining puffs, a rising puff, and a splash column and ring.
std::uint64_t smokeAndSplashScene() {
  EffectsRig f(true, kWidth, kHeight);
  FixedRandom fixed({2, 13, 6, 9, 1, 11, 4});
  f.camera[2] = 12, f.camera[3] = 8;
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeColumn, 20.0f, 4, 8, 0));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeTrail, 6.0f, -10, 20, 6));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kRisingPuff | EffectFlag::kBrightPuff, 5.0f, 8, 0, 4));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kSplashColumn | EffectFlag::kSplashRing, 3.0f, -12, 10, 0));
  for (int i = 0; i < 16; ++i) f.frame(0.05f, 0);
  return keep(f, "smoke_splash");
}

// A box blown into its fragments, which trail smoke and burst into fire.
std::uint64_t fragmentsScene() {
  EffectsRig f(true, kWidth, kHeight);
  FixedRandom fixed({5, 1, 30, 2, 17, 0, 8, 21});
  f.rig.write("test\\box.x", boxModel(6, 3, 2));
  ModelRecord* box = f.rig.layer.LoadObject("test\\", "box.x", "", 0, 0, 1.0f, 0, 1);
  if (!box) return 0;
  f.camera[2] = 6;
  EffectEventDesc d =
      effectRequest(EffectFlag::kPolygonal | EffectFlag::kSmokeTrail | EffectFlag::kFragmentFire, 3.0f, 0, 0, 5);
  d.modelId = Event::modelIdOf(box);
  d.pitch = 0.2f, d.heading = 0.7f, d.roll = -0.3f;
  d.offsetX = 1, d.offsetY = -2, d.offsetZ = 3;
  f.rig.layer.StartEvent(d);
  for (int i = 0; i < 10; ++i) f.frame(0.05f, 0);
  return keep(f, "fragments");
}

// The sky looking level, then a black-out with its closing tunnel; and a red-out.
std::uint64_t blackoutScene() {
  EffectsRig f(true, kWidth, kHeight);
  f.frame(0.05f);
  deviceState().frameStep = 0.5f;
  f.rig.layer.UpdateBlackout(105, 1);
  return keep(f, "blackout");
}

std::uint64_t redoutScene() {
  EffectsRig f(true, kWidth, kHeight);
  f.frame(0.05f);
  deviceState().frameStep = 0.1f;
  f.rig.layer.UpdateBlackout(-100, 1);
  return keep(f, "redout");
}

// The sky with the fog band, the sun near the top right with its flare and glare.
std::uint64_t sunScene() {
  EffectsRig f(true, kWidth, kHeight, false);
  f.rig.layer.LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
  f.camera[0] = f.camera[1] = 0, f.camera[2] = 100, f.camera[3] = -4;
  f.rig.layer.SetLightVector(-0.35f, -1.0f, -0.3f, 1, 1, 1, 0.6f);
  f.frame(0.05f);
  return keep(f, "sun");
}

// The cloud dome seen from below, looking up a little, drifting in the wind; and the haze
// near the cloud height.
std::uint64_t cloudScene(float height) {
  EffectsRig f(true, kWidth, kHeight, false);
  for (const texturewriters::ArtFile& file : texturewriters::cloudTextureFiles(32)) f.rig.write(file.name, file.bytes);
  f.rig.layer.SetCloudFiles(nullptr, "Cloud256.pal", 251);
  f.rig.layer.SetClipPlanes(4.0f, 22000.0f);
  FixedRandom fixed({2, 5, 1, 7});
  f.rig.layer.ClearMission();
  ObjectsLayerSettings s = f.settings;
  s.setFloatWord(ObjectsLayerSettings::kWindDirection, 60.0f);
  s.setFloatWord(ObjectsLayerSettings::kWindSpeed, 3.0f);
  f.rig.layer.ApplyRenderSettings(s);
  f.camera[2] = height, f.camera[3] = -12;
  f.frame(0.2f);
  f.frame(0.2f);
  return keep(f, height > 5000 ? "clouds_inside" : "clouds_below");
}

// Boxes of three colours at several depths, overlapping on the screen, drawn without a depth
// test: only the display list's far-to-near order puts the nearer ones in front. The last
// one hangs a sub-part under itself, and every box casts its shadow on the ground.
std::uint64_t displayListScene() {
  EffectsRig f(true, kWidth, kHeight, false);
  f.rig.write("test\\red.x", boxModel(6, 2, 3));
  f.rig.write("test\\green.x", boxModel(6, 2, 3, 0.2f, 0.8f, 0.2f));
  f.rig.write("test\\blue.x", boxModel(2, 2, 2, 0.2f, 0.2f, 0.8f));
  ModelRecord* red = f.rig.layer.LoadObject("test\\", "red.x", "", 0, 0, 1.0f, 0, 1);
  ModelRecord* green = f.rig.layer.LoadObject("test\\", "green.x", "", 0, 0, 1.0f, 0, 1);
  ModelRecord* blue = f.rig.layer.LoadObject("test\\", "blue.x", "", 0, 0, 1.0f, 0, 1);
  if (!red || !green || !blue) return 0;
  ObjectsLayerSettings s = f.settings;
  s.setWord(ObjectsLayerSettings::kDepthTest, 0);
  s.setWord(ObjectsLayerSettings::kShadows, 1);
  f.rig.layer.ApplyRenderSettings(s);
  f.rig.layer.SetLightVector(0.3f, 1.0f, -0.6f, 1, 1, 1, 0.6f);
  f.camera[2] = 6, f.camera[3] = 5;
  f.place();
  auto record = [](ModelRecord* model, float x, float y, float z, float heading, int id) {
    DisplayRecord r;
    r.kind = BX_GO_POLYGON;
    r.handle = model;
    r.x = x, r.y = y, r.z = z;
    r.heading = heading;
    r.root = 1;
    r.uniqueID = id;
    return r;
  };
  // Listed near to far, so that drawing them in the order given would show the far ones.
  std::vector<DisplayRecord> roots = {record(green, -1, -30, 3, 0.4f, 1), record(red, 1, -20, 3, -0.3f, 2),
                                      record(green, 3, -5, 3, 0.9f, 3), record(red, -2, 10, 4, 0.1f, 4)};
  roots.back().children = 1;
  DisplayRecord part = record(blue, 0, 0, 2.5f, 0.5f, 100);
  part.root = 0;
  part.parentUniqueID = 4;
  f.rig.layer.BuildDisplayList(int(roots.size()), roots.data(), 1, &part, 0, 0, 0);
  f.rig.layer.ClearViewport();
  f.rig.layer.DrawObjects(0, 1);
  return keep(f, "display_list");
}

TEST(ObjectLayerFrames, EveryDrawingPathDrawsTheSamePixelsAsBefore) {
  struct Scene {
    const char* name;
    std::function<std::uint64_t()> draw;
    std::uint64_t hash;
  };
  const Scene scenes[] = {
      {"trails", trailsScene, 0x4d5b272133d87ba7ull},
      {"explosion", explosionScene, 0x077dabb48c2e9e99ull},
      {"debris", debrisScene, 0x724307529152180dull},
      {"smoke and splash", smokeAndSplashScene, 0x79b679da8ea5d93eull},
      {"fragments", fragmentsScene, 0xe6b10e890e1d38aeull},
      {"black-out", blackoutScene, 0xb9b814990c6a7783ull},
      {"red-out", redoutScene, 0xfb5daec7249a8b03ull},
      {"sun", sunScene, 0x101c7e98bafaa161ull},
      {"clouds from below", [] { return cloudScene(2000.0f); }, 0xda90366a6c4f5969ull},
      {"inside the clouds", [] { return cloudScene(6950.0f); }, 0x5b51d54f8d5cfa57ull},
      {"display list", displayListScene, 0x01b79f28ce8a9b6aull},
  };
  for (const Scene& s : scenes) {
    const std::uint64_t hash = s.draw();
    EXPECT_EQ(hash, s.hash) << s.name << ": 0x" << std::hex << hash << "ull";
  }
}

}  // namespace
