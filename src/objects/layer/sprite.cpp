/*
 * Cuts pictures into animations of textured frames and draws them as flat quads at projected
 * screen positions. The animations and the slots pointing at them are shared by all Sprite objects
 * and are released with the last one. LoadAnimation builds an animation, associate puts it into a
 * slot, and the drawing functions check its pointer against the shared list before using it. A
 * drawing call then takes depth and fog values from screenDepth, sets the device up through
 * useFrame and the render state cache, and sends a triangle fan; renderStrip instead draws the
 * caller's own vertices without a texture.
 */
#include "objects/layer/sprite.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

#include "objects/layer/device_errors.h"
#include "objects/layer/gun.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/render_state_cache.h"
#include "objects/layer/tracked_alloc.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::LockedRect;
using kov::platform::Rect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;
using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

constexpr int kStripMax = 100;

// The list owns the animations, while the slots hold plain pointers into it and must be cleared
// when an animation goes. largestDuration only grows until the last Sprite resets it.
struct SpriteModule {
  int referenceCount = 0;
  std::list<std::unique_ptr<Animation>> animations;  // newest first
  std::array<AnimationSlot, Sprite::kSlots> slots{};
  float largestDuration = 0;
};

SpriteModule& module() {
  static SpriteModule m;
  return m;
}

std::array<std::uint16_t, kStripMax> stripIndices() {
  std::array<std::uint16_t, kStripMax> indices{};
  for (int i = 0; i < kStripMax; ++i) indices[i] = static_cast<std::uint16_t>(i);
  return indices;
}

// Copies a rectangle of a picture into a new surface of the same format, in video memory
// when the device draws from there.
std::shared_ptr<Surface> copyFrame(const Surface& picture, const Rect& rect, bool videoMemory) {
  std::shared_ptr<Surface> frame = Surface::create(rect.width(), rect.height(), picture.format(), videoMemory);
  if (!frame) return nullptr;
  // The new surface needs its own palette and colour key, or the copied pixels would be read
  // differently from those of the picture.
  frame->palette() = picture.palette();
  if (picture.colorKey()) frame->setColorKey(*picture.colorKey());
  const SurfaceResult r = frame->bltFast(0, 0, picture, &rect);
  if (r != SurfaceResult::Ok) {
    KOV_REPORT_DD(r);
    return nullptr;
  }
  return frame;
}

// Goes through the whole table instead of frameCount and skips zero handles, so it also cleans up
// an animation whose loading stopped halfway. Zeroing the entries makes a second call harmless.
void releaseFrames(Animation& a) {
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  for (int i = 0; i < 30; ++i) {
    if (a.frameMaterial[i] && device) device->releaseMaterial(a.frameMaterial[i]);
    if (a.frameTexture[i]) {
      if (a.frameRecord[i]) Texture::releaseByImmediateHandle(a.frameTexture[i]);
      else if (device) device->releaseTexture(a.frameTexture[i]);  // a frame the dictionary did not take
    }
    a.frameMaterial[i] = a.frameTexture[i] = 0;
    a.frameRecord[i] = 0;
  }
  // If the cache still named a released handle, a later frame given the same number would look
  // already set and never reach the device.
  renderStateCache().forgetTextureAndMaterial();
}

// Makes the texture and material of one frame. Until the texture handle is stored in the animation
// a failure is cleaned up here; after that the caller must run releaseFrames.
bool makeFrame(Animation& a, int index, Surface& picture, const Rect& rect, const std::string& fileName,
               int transparency) {
  DeviceState& s = deviceState();
  if (!s.device) return false;
  std::shared_ptr<Surface> texture = copyFrame(picture, rect, s.hardware != 0);
  if (!texture) return false;
  kov::platform::device3d::Handle handle = 0;
  kov::platform::device3d::Result r = s.device->createTexture(texture, handle);
  if (!KOV_D3D_OK(r)) return false;
  // The index makes the dictionary name unique within a picture: frame 2 of boom.bmp becomes
  // boom.bmp2.
  const std::string name = fileName + std::to_string(index);
  const std::uint32_t id = Texture::freeRandomHandle();
  const bool registered = id && Texture::registerTexture(id, name, texture, handle, transparency);
  // A second animation of the same picture keeps its frames outside the dictionary, which
  // holds each name once.
  if (!registered && !(id && Texture::findByName(name))) {
    s.device->releaseTexture(handle);
    return false;
  }
  a.frameTexture[index] = handle;
  // A zero record marks a texture outside the dictionary, which releaseFrames must give back to
  // the device itself.
  a.frameRecord[index] = registered ? id : 0;
  kov::platform::device3d::MaterialData material;
  material.diffuse = material.ambient = {0.7f, 0.7f, 0.7f, 1.0f};
  material.emissive = {0.1f, 0.1f, 0.1f, 0.0f};
  material.power = 0;
  material.texture = handle;
  material.rampSize = 16;
  r = s.device->createMaterial(a.frameMaterial[index]);
  if (kov::platform::device3d::succeeded(r)) r = s.device->setMaterial(a.frameMaterial[index], material);
  return KOV_D3D_OK(r);
}

std::string joinFolder(const std::string& folder, const std::string& file) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + file;
  return folder + "\\" + file;
}

// Wraps a running counter into the valid range: with 5 frames, 7 gives 2. The remainder of a
// negative number is not positive in C++, so such frames show frame 0.
int frameIndex(const Animation& a, int frame) {
  if (a.frameCount <= 0) return 0;
  const int i = frame % a.frameCount;
  return i < 0 ? 0 : i;
}

}  // namespace

// An ordinary operator new must not return null, so a failed tracked allocation becomes an
// exception. The matching delete returns the memory to the same tracker.
void* Animation::operator new(std::size_t bytes) {
  void* memory = trackedAlloc(__FILE__, __LINE__, bytes);
  if (!memory) throw std::bad_alloc();
  return memory;
}
void Animation::operator delete(void* memory) { trackedFree(__FILE__, __LINE__, memory); }

Sprite::Sprite(const std::string& folder) : Texture(folder) { ++module().referenceCount; }

// Only the last Sprite to go releases the shared animations. The frames are released first, while
// their records still exist.
Sprite::~Sprite() {
  SpriteModule& m = module();
  if (--m.referenceCount > 0) return;
  m.referenceCount = 0;
  for (auto& a : m.animations) releaseFrames(*a);
  m.animations.clear();
  m.slots = {};
  m.largestDuration = 0;
}

Animation* Sprite::findAnimation(int id) {
  for (auto& a : module().animations)
    if (a->id == id) return a.get();
  return nullptr;
}

// Compares addresses without reading through the pointer, so the pointer of a removed animation
// can be tested too.
int Sprite::isAnimation(const Animation* animation) {
  if (!animation) return 0;
  for (auto& a : module().animations)
    if (a.get() == animation) return 1;
  return 0;
}

int Sprite::frameCount(const Animation* animation) { return isAnimation(animation) ? animation->frameCount : 0; }

// Returns a pointer the shared list owns, or null on failure. An id already in use returns the
// existing animation and ignores the other arguments.
Animation* Sprite::LoadAnimation(const std::string& folder, const std::string& fileName, int id, float size,
                                 int frames, int flag) {
  if (Animation* existing = findAnimation(id)) {
    traceFormat("Animation ID %d already exist.", id);
    return existing;
  }
  if (fileName.empty()) {
    traceMessage("You must specify file name");
    return nullptr;
  }
  std::string name = fileName;
  // A negative format4444 switches to the bitmap of the same name: boom.tga becomes boom.bmp.
  if (textureState().format4444 < 0) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
      traceFormat("FileName %s has no extension.", name.c_str());
      return nullptr;
    }
    name = name.substr(0, dot) + ".bmp";
  }
  const std::string& objects = textureState().folder;
  // An empty folder means the objects folder, one with a colon is taken as a full path, and any
  // other is placed below the objects folder.
  std::string directory;
  if (folder.empty()) directory = objects;
  else if (folder.find(':') != std::string::npos) directory = folder;
  else directory = joinFolder(objects, folder);
  std::string path = joinFolder(directory, name);

  int width = 0, height = 0, hasAlpha = 0;
  std::shared_ptr<Surface> picture = loadImageSurface(path, width, height, hasAlpha);
  if (!picture) return nullptr;
  // Zero frames means square ones, counted from the picture's shape: 256 by 64 gives 4, and a
  // picture taller than wide gives 1.
  if (frames == 0) frames = std::max(1, picture->width() / std::max(1, picture->height()));
  if (frames > Animation::kMaxFrames) {
    traceFormat("Animation %s has too many frames (%d).", name.c_str(), frames);
    return nullptr;
  }
  if (frames < 1) frames = 1;
  auto animation = std::make_unique<Animation>();
  animation->flag = flag;
  animation->vFlip = hasAlpha;
  animation->size = size;
  animation->id = static_cast<std::int16_t>(id);
  animation->frameCount = static_cast<std::int16_t>(frames);
  // The division drops a remainder: 130 pixels in 4 frames gives 32 each and leaves 2 unused at
  // the right. More frames than pixels gives width 0, which fails below.
  animation->frameWidth = picture->width() / frames;
  animation->frameHeight = picture->height();
  bool ok = animation->frameWidth > 0;
  for (int i = 0; i < frames && ok; ++i) {
    // Frames run from right to left: with 4 frames of 64 pixels, frame 0 starts at 192 and frame 3
    // at 0.
    const int left = (frames - i - 1) * animation->frameWidth;
    ok = makeFrame(*animation, i, *picture, Rect{left, 0, left + animation->frameWidth, animation->frameHeight}, name,
                   hasAlpha);
  }
  if (!ok) {
    traceFormat("Failed to devide animation %s to frames.", name.c_str());
    releaseFrames(*animation);
    return nullptr;
  }
  // Doubling has to follow the cutting, which needs the real pixel sizes; from here on the record
  // holds the full size used for drawing.
  if (textureState().shrink) {
    animation->frameWidth *= 2;
    animation->frameHeight *= 2;
  }
  Animation* result = animation.get();
  module().animations.push_front(std::move(animation));
  return result;
}

// The pointer is looked up before use, so an unknown one only returns 0. On success the caller's
// pointer is dead.
int Sprite::removeAnimation(Animation* animation) {
  SpriteModule& m = module();
  auto it = std::find_if(m.animations.begin(), m.animations.end(), [&](auto& a) { return a.get() == animation; });
  if (it == m.animations.end()) {
    traceMessage("Animation object to remove currupted.");
    return 0;
  }
  releaseFrames(**it);
  // Slots must let go of the animation before it is erased, or association would hand out a
  // dangling pointer.
  for (AnimationSlot& slot : m.slots)
    if (slot.animation == animation) slot = AnimationSlot{};
  m.animations.erase(it);
  return 1;
}

// Replaces whatever the slot held. A slot number out of range or an animation not in the list
// changes nothing.
int Sprite::associate(Animation* animation, int slot, float duration, float scale) {
  if (slot < 0 || slot >= kSlots) {
    traceMessage("Cannot associate: AnimAssociation is illegal");
    return 0;
  }
  if (!isAnimation(animation)) {
    traceMessage("Cannot associate: AnimPt object corrupt");
    return 0;
  }
  SpriteModule& m = module();
  m.slots[slot] = {animation, duration, scale};
  m.largestDuration = std::max(m.largestDuration, duration);
  return 1;
}

AnimationSlot Sprite::association(int slot) {
  if (slot < 0 || slot >= kSlots) return {};
  return module().slots[slot];
}

float Sprite::largestDuration() { return module().largestDuration; }

// The depth must be above 0. z is 0 at the near plane and nears depthScale far away. Fog runs from
// 255 at the near plane to 0 at the far plane in the top byte of specular: with planes at 10 and
// 1010, depth 510 gives fog 0.5 and stores 127.
void screenDepth(float depth, float& z, float& rhw, std::uint32_t& specular) {
  const DeviceState& s = deviceState();
  z = s.depthScale * (1.0f - s.nearPlane / depth);
  rhw = 1.0f / depth;
  const float fog = std::clamp(1.0f - (depth - s.nearPlane) / (s.farPlane - s.nearPlane), 0.0f, 1.0f);
  specular = static_cast<std::uint32_t>(fog * 255.0f) << 24;
}

// Depth writes stay off so that a sprite's see-through parts do not hide what is drawn behind it
// later. The frame is used as a table index unchecked, so callers pass 0 or a result of
// frameIndex.
kov::platform::device3d::Result useFrame(const Animation& animation, int frame) {
  RenderStateCache& cache = renderStateCache();
  const DeviceState& s = deviceState();
  kov::platform::device3d::Result r = cache.setDepthTest(s.depthSetting);
  if (kov::platform::device3d::succeeded(r)) r = cache.setDepthWrites(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (kov::platform::device3d::succeeded(r) && !s.hardware) r = cache.setMaterial(animation.frameMaterial[frame]);
  if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(animation.frameTexture[frame]);
  return r;
}

int Sprite::drawScreenSprite(Animation* animation, float screenX, float screenY, float depth, float size, int grey,
                             int frame) {
  if (!isAnimation(animation)) return 0;
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // A sprite outside the depth range counts as success with nothing drawn. The negated test also
  // catches a NaN depth.
  if (!(depth >= s.nearPlane && depth <= s.farPlane)) return 1;
  const int index = frameIndex(*animation, frame);
  float z, rhw;
  std::uint32_t specular;
  screenDepth(depth, z, rhw, specular);
  const std::uint32_t g = static_cast<std::uint32_t>(std::clamp(grey, 0, 255));
  const std::uint32_t colour = 0xFF000000u | g << 16 | g << 8 | g;
  // Screen pixels per picture pixel: size 1 at depth 600 gives 0.1, so a frame 64 high gets a half
  // height of 3.2. The half height never falls below 1, while the width may.
  const float extent = size * 600.0f * 0.1f / depth;
  // The record keeps a frame's full-size pixels even for half-size textures, so the half
  // extents are half of them in both modes and a sprite keeps its size on screen.
  const float hh = std::max(1.0f, animation->frameHeight * 0.5f * extent);
  const float hw = animation->frameWidth * 0.5f * extent;
  const ObjectCamera& camera = objectCamera();
  const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  kov::platform::device3d::TransformedVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // Turns the corners about the sprite's centre by the camera roll, so the sprite tilts with the
    // view.
    const float cx = corner[i][0] * camera.cosRoll - corner[i][1] * camera.sinRoll;
    const float cy = corner[i][0] * camera.sinRoll + corner[i][1] * camera.cosRoll;
    const float v = animation->vFlip ? 1.0f - uv[i][1] : uv[i][1];
    quad[i] = {screenX + cx, screenY + cy, z, rhw, colour, specular, uv[i][0], v};
  }
  kov::platform::device3d::Result r = useFrame(*animation, index);
  if (kov::platform::device3d::succeeded(r))
    r = s.device->drawPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan, std::span<const kov::platform::device3d::TransformedVertex>(quad));
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

// Expects visible to be filled in, with screen and depth set for each visible end. Sets fraction
// to the visible share of the beam and, when one end is hidden, overwrites that end's screen
// position and depth with the point where the beam enters the view.
int Sprite::drawLaser(LaserRecord& laser) {
  if (!isAnimation(laser.animation)) {
    traceMessage("Can't find laser animation.");
    return 0;
  }
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  laser.fraction = 1;
  if (!laser.visible[0] && !laser.visible[1]) return 1;
  if (!laser.visible[0] || !laser.visible[1]) {
    // Pull the invisible end towards the visible one until it is just in view.
    const int hidden = laser.visible[0] ? 1 : 0, shown = 1 - hidden;
    // Ten steps of 1/2, 1/4, ... from the hidden end: towards the shown end while the point
    // is out of view, back while it is in view.
    float t = 0, step = 0.5f, lastVisible = 1;
    bool towardsShown = true;
    float p[3];
    // If the beam comes into view at t = 0.3, the probes go 0.5 (seen), 0.25 (hidden), 0.375
    // (seen), 0.3125 (seen) and so on, ending within about 1/1024 of the edge. If no probe is
    // seen, lastVisible stays 1 and the beam shrinks to its visible end.
    for (int i = 0; i < 10; ++i, step *= 0.5f) {
      t += towardsShown ? step : -step;
      for (int k = 0; k < 3; ++k) p[k] = laser.ends[hidden][k] + (laser.ends[shown][k] - laser.ends[hidden][k]) * t;
      float sx, sy, d;
      const bool seen = projectWorldPoint(p[0], p[1], p[2], sx, sy, d);
      if (seen) lastVisible = t;
      towardsShown = !seen;
    }
    for (int k = 0; k < 3; ++k)
      p[k] = laser.ends[hidden][k] + (laser.ends[shown][k] - laser.ends[hidden][k]) * lastVisible;
    // The last probe may have been out of view, so the point is worked out again from lastVisible.
    projectWorldPoint(p[0], p[1], p[2], laser.screen[hidden][0], laser.screen[hidden][1], laser.depth[hidden]);
    laser.fraction = 1 - lastVisible;
  }
  const float dx = laser.screen[1][0] - laser.screen[0][0], dy = laser.screen[1][1] - laser.screen[0][1];
  const float length = std::sqrt(dx * dx + dy * dy);
  // The unit normal of the beam gives it its width. Ends on the same pixel would divide by zero,
  // so they take a fixed normal.
  const float nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;
  kov::platform::device3d::TransformedVertex quad[4];
  for (int e = 0; e < 2; ++e) {
    // Keeps the divisions by depth below bounded for an end in front of the near plane.
    const float depth = std::max(laser.depth[e], s.nearPlane);
    float z, rhw;
    std::uint32_t specular;
    screenDepth(depth, z, rhw, specular);
    const float half = laser.animation->size * 600.0f / depth;
    // The sign swaps sides at the second end, so the four corners go round the outline as a fan
    // needs instead of crossing over.
    const float sign = e == 0 ? 1.0f : -1.0f;
    quad[e * 2] = {laser.screen[e][0] + sign * nx * half, laser.screen[e][1] + sign * ny * half, z, rhw, 0xFFFFFFFF,
                   specular, float(e), 0};
    quad[e * 2 + 1] = {laser.screen[e][0] - sign * nx * half, laser.screen[e][1] - sign * ny * half, z, rhw,
                       0xFFFFFFFF, specular, float(e), 1};
  }
  kov::platform::device3d::Result r = useFrame(*laser.animation, frameIndex(*laser.animation, laser.frameCounter));
  if (kov::platform::device3d::succeeded(r))
    r = s.device->drawPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan, std::span<const kov::platform::device3d::TransformedVertex>(quad));
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

// Draws up to 100 ready screen vertices and overwrites their rhw and sz in the caller's array.
// Depth and fill states stay as the caller left them.
int renderStrip(kov::platform::device3d::TransformedVertex* vertices, int count, float oddDepth, float evenDepth) {
  if (count > kStripMax) {
    traceFormat("NumVertices to renderStrip is more then %d", kStripMax);
    return 0;
  }
  DeviceState& s = deviceState();
  if (!s.device || !vertices || count < 3) return 0;
  // Depths are raised to at least 4000 for odd vertices and 8000 for even ones, counting from 0,
  // which also rules out a division by zero.
  if (oddDepth <= 4000.0f) oddDepth = 4000.0f;
  if (evenDepth <= 8000.0f) evenDepth = 8000.0f;
  for (int i = 0; i < count; ++i) {
    const float rhw = 1.0f / (i % 2 ? oddDepth : evenDepth);
    vertices[i].rhw = rhw;
    vertices[i].sz = (1.0f - rhw * s.nearPlane) * s.depthScale;
  }
  static const std::array<std::uint16_t, kStripMax> indices = stripIndices();
  RenderStateCache& cache = renderStateCache();
  kov::platform::device3d::Result r = cache.setTexture(0);
  if (kov::platform::device3d::succeeded(r)) r = cache.setMaterial(0);
  if (kov::platform::device3d::succeeded(r))
    r = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleStrip,
                                       std::span<const kov::platform::device3d::TransformedVertex>(vertices, count),
                                       std::span<const std::uint16_t>(indices.data(), count));
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

int drawBullet(const DisplayRecord& record) {
  const GunAnimations& gun = gunAnimations();
  const auto* bullet = static_cast<const BulletData*>(record.handle);
  if (!Sprite::isAnimation(gun.bullet) || !Sprite::isAnimation(gun.haze) || !bullet) {
    traceMessage("drawBullet - sprite is NULL");
    return 0;
  }
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // The bullet's points are already in world coordinates, so no earlier object transform may stay
  // set.
  kov::platform::device3d::Result r = s.device->setTransform(kov::platform::device3d::TransformKind::World, kov::platform::device3d::Matrix4::identity());
  if (kov::platform::device3d::succeeded(r)) r = useFrame(*gun.haze, 0);
  if (!KOV_D3D_OK(r)) return 0;
  // Taking half a turn off the heading points the trail backwards: heading 0 and pitch 0 give
  // about (0, -26, 0).
  const float h = bullet->heading - 3.14159265f, p = bullet->pitch;
  const float dir[3] = {std::sin(h) * std::cos(p) * 26.0f, std::cos(h) * std::cos(p) * 26.0f, std::sin(p) * 26.0f};
  for (int k = 0; k < 3; ++k) {
    float ends[2][3];
    for (int c = 0; c < 3; ++c) {
      // Reads the coordinates as an array starting at x, so the next two must stay floats directly
      // behind it.
      const float base = (&bullet->x)[c];
      // Segments start 48.1 units apart (1.85 * 26) and are 26 long, which leaves gaps of 22.1
      // between them.
      ends[0][c] = base + k * 1.85f * dir[c];
      ends[1][c] = ends[0][c] + dir[c];
    }
    float sx[2], sy[2], depth[2];
    bool visible[2];
    for (int e = 0; e < 2; ++e) visible[e] = projectWorldPoint(ends[e][0], ends[e][1], ends[e][2], sx[e], sy[e], depth[e]);
    // A segment reaching behind the near plane has no sound screen shape: skip it.
    if ((!visible[0] && !visible[1]) || depth[0] < s.nearPlane || depth[1] < s.nearPlane) continue;
    // atan2 gives 0 for two equal points, so a segment seen end-on needs no special case.
    const float angle = std::atan2(sy[1] - sy[0], sx[1] - sx[0]);
    const float px = -std::sin(angle), py = std::cos(angle);
    kov::platform::device3d::TransformedVertex quad[4];
    for (int e = 0; e < 2; ++e) {
      float z, rhw;
      std::uint32_t fog;
      screenDepth(depth[e], z, rhw, fog);
      // The half width is cut to whole pixels: depth 20 gives 2, and beyond about 54.5 it is 0.
      const float half = std::trunc(600.0f / (11.0f * depth[e]));
      const float sign = e == 0 ? 1.0f : -1.0f;
      quad[e * 2] = {sx[e] + sign * px * half, sy[e] + sign * py * half, z, rhw, 0xFFDCDCDC, 0xFF000000, float(e), 0};
      quad[e * 2 + 1] = {sx[e] - sign * px * half, sy[e] - sign * py * half, z, rhw, 0xFFDCDCDC, 0xFF000000, float(e), 1};
    }
    // Drawing the bullet sprite in the previous round changed the texture, so the haze frame is
    // set again for each segment.
    r = useFrame(*gun.haze, 0);
    if (kov::platform::device3d::succeeded(r))
      r = s.device->drawPrimitive(kov::platform::device3d::PrimitiveType::TriangleFan, std::span<const kov::platform::device3d::TransformedVertex>(quad),
                                  kov::platform::device3d::kDrawWait);
    if (!KOV_D3D_OK(r)) return 0;
    if (visible[1]) Sprite::drawScreenSprite(gun.bullet, sx[1], sy[1], depth[1], 0.05f, 220, 0);
  }
  return 1;
}

// The flare picture is whatever associate put into slot 8; an empty slot fails the check here.
int drawFlare(const DisplayRecord& record) {
  Animation* flare = Sprite::association(8).animation;
  if (!Sprite::isAnimation(flare)) {
    traceMessage("drawFlare - sprite is NULL");
    return 0;
  }
  // A new size on each call makes the flare flicker: remainders 0 to 40 give 0.8 to 1.2.
  const float size = 0.8f + static_cast<float>(kov::platform::randomNext() % 41) * 0.01f;
  return Sprite::drawScreenSprite(flare, float(record.screenX), float(record.screenY), record.depth, size, 255, 0);
}
