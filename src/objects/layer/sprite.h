// Animations of the object layer: bitmaps cut into frames, each frame a device texture with
// its material; screen sprites, laser beams and vertex strips drawn with them, tracers and
// flares, and the twelve-slot association table through which effects, trails and guns
// find the animations they use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "objects/layer/display_record.h"
#include "objects/layer/texture.h"
#include "platform/device3d/types.h"

struct Animation {
  static constexpr int kMaxFrames = 29;
  std::array<kov::platform::device3d::Handle, 30> frameTexture{};
  std::array<kov::platform::device3d::Handle, 30> frameMaterial{};
  std::array<std::uint32_t, 30> frameRecord{};  // the texture module's handle of each frame
  std::int32_t cleared = 0;
  std::int32_t flag = 0;
  std::int32_t vFlip = 0;
  float size = 0;
  std::int16_t id = 0;
  std::int16_t frameCount = 0;
  std::int32_t frameHeight = 0;
  std::int32_t frameWidth = 0;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* memory);
};

struct AnimationSlot {
  Animation* animation = nullptr;
  float duration = 0;
  float scale = 0;
};

struct LaserRecord {
  Animation* animation = nullptr;
  int frameCounter = 0;
  float ends[2][3] = {};  // world points
  int visible[2] = {};
  float depth[2] = {};
  float screen[2][2] = {};
  float fraction = 1;     // how much of the beam was kept when one end was invisible
};

class Sprite : public Texture {
 public:
  static constexpr int kSlots = 12;

  explicit Sprite(const std::string& folder);
  ~Sprite() override;

  static Animation* LoadAnimation(const std::string& folder, const std::string& fileName, int id, float size,
                                  int frames, int flag);
  static int removeAnimation(Animation* animation);
  static Animation* findAnimation(int id);
  static int isAnimation(const Animation* animation);
  static int frameCount(const Animation* animation);

  static int associate(Animation* animation, int slot, float duration, float scale);
  static AnimationSlot association(int slot);
  static float largestDuration();

  static int drawScreenSprite(Animation* animation, float screenX, float screenY, float depth, float size, int grey,
                              int frame);
  static int drawLaser(LaserRecord& laser);
};

// At most 100 pre-transformed vertices as an untextured strip.
int renderStrip(kov::platform::device3d::TransformedVertex* vertices, int count, float oddDepth, float evenDepth);
int drawBullet(const DisplayRecord& record);
int drawFlare(const DisplayRecord& record);

// The state every screen-space draw of the layer needs: depth test as set, no depth
// writes, solid fill, and the frame's texture (and material on a device without hardware).
kov::platform::device3d::Result useFrame(const Animation& animation, int frame);
// Screen depth and reciprocal w of a camera depth, and the fog byte of the specular alpha.
void screenDepth(float depth, float& z, float& rhw, std::uint32_t& specular);
