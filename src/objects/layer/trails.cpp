/*
 * Keeps each trail's points in a ring buffer and turns them into a textured ribbon. Per frame,
 * addPoint feeds a trail, tick ages and drops points, and addTrailsToDisplayList converts
 * neighbouring points into segments that drawTrail sends to the device. The segment array and the
 * vertex and index buffers are shared by all trails, so each trail is prepared and drawn before
 * the next one begins. Trails belong to the list; the pointer given to callers serves as a handle
 * that addPoint and removeTrail look up before using it, since tick may have deleted the trail.
 */
#include "objects/layer/trails.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "objects/layer/device_errors.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/render_state_cache.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::traceFormat;
using kov::platform::traceMessage;
using kov::platform::device3d::LitVertex;
using kov::platform::device3d::Matrix4;
using kov::platform::device3d::PrimitiveType;
using kov::platform::device3d::Result;
using kov::platform::device3d::succeeded;

namespace {

constexpr float kPi = 3.14159265f;
constexpr std::uint32_t kRibbonColour = 0xFFC8C8C8u;
// The flat and the standing quad of a stretch of ribbon, each from both sides.
constexpr std::uint16_t kRibbonIndices[24] = {0, 1, 2, 2, 3, 0, 2, 1, 0, 0, 3, 2,
                                              4, 5, 6, 6, 7, 4, 6, 5, 4, 4, 7, 6};

struct CrossSection {
  float flat[2][3];      // minus, plus
  float standing[2][3];  // top, bottom
};

CrossSection crossSection(const float p[3], float halfWidth, float angle) {
  // The offset lies in the horizontal plane, so the flat pair is halfWidth to either side of the
  // point and the standing pair halfWidth above and below it.
  const float ox = halfWidth * std::cos(angle), oz = halfWidth * std::sin(angle);
  CrossSection c{};
  c.flat[0][0] = p[0] - ox, c.flat[0][1] = p[1], c.flat[0][2] = p[2] - oz;
  c.flat[1][0] = p[0] + ox, c.flat[1][1] = p[1], c.flat[1][2] = p[2] + oz;
  c.standing[0][0] = p[0], c.standing[0][1] = p[1] + halfWidth, c.standing[0][2] = p[2];
  c.standing[1][0] = p[0], c.standing[1][1] = p[1] - halfWidth, c.standing[1][2] = p[2];
  return c;
}

// The direction of a world segment, such that (cos, sin) of it is perpendicular to the
// segment in the layer's horizontal axes.
float segmentAngle(const float a[3], const float b[3]) { return std::atan2(b[0] - a[0], a[1] - b[1]); }

}  // namespace

Trails::Trails(const std::string& folder) : Sprite(folder) {}

Trails::~Trails() {
  if (!_trails.empty()) traceFormat("destroy - %d trails alive", static_cast<int>(_trails.size()));
}

Trail* Trails::findTrail(const void* trail) {
  for (auto& t : _trails)
    if (t.get() == trail) return t.get();
  return nullptr;
}

const Trail* Trails::find(const void* trail) const {
  for (const auto& t : _trails)
    if (t.get() == trail) return t.get();
  return nullptr;
}

Trail* Trails::createTrail(int slot, float x, float y, float z, int, int, float growth) {
  if (trailCount() >= kMaxTrails || slot < 0 || slot >= kSlots) {
    traceMessage("createTrail overflow");
    return nullptr;
  }
  const AnimationSlot a = association(slot);
  if (!a.animation) {
    traceMessage("createTrail AnimAssociation not valid");
    return nullptr;
  }
  // A growth that is not finite would spread into every width and vertex of the ribbon.
  if (!std::isfinite(growth)) growth = 0;
  auto trail = std::make_unique<Trail>();
  trail->flareSource = slot == 5 ? 0 : 1;
  trail->lifetime = a.duration;
  trail->halfWidth = a.scale;
  trail->growth = growth;
  trail->animation = a.animation;
  Trail* result = trail.get();
  _trails.push_front(std::move(trail));
  // A first point with a coordinate that is not finite is refused; the trail is then returned
  // empty and tick removes it if no point follows in time.
  addPoint(result, x, y, z);
  return result;
}

int Trails::addPoint(void* handle, float x, float y, float z) {
  Trail* t = findTrail(handle);
  if (!t) {
    traceFormat("addPoint trail not valid (%d)", trailCount());
    return 0;
  }
  // A full ring refuses the new point instead of overwriting the oldest; room comes back when tick
  // drops expired points.
  if (t->count >= Trail::kMaxPoints) {
    traceFormat("addPoint overflow %d (%d)", t->count, Trail::kMaxPoints);
    return 0;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
  // While time stands still (a paused flight, one moment drawn again) the object is where
  // its newest point is: that point again would add a segment of no length every frame,
  // widen the ribbon and fill the trail up frame after frame. The trail counts as fed.
  if (t->count > 0) {
    // Adding kMaxPoints - 1 steps back one place without going negative: with next at 0 the newest
    // point is at 255.
    const Trail::Point& newest = t->points[static_cast<std::size_t>((t->next + Trail::kMaxPoints - 1) % Trail::kMaxPoints)];
    if (newest.age == 0 && newest.x == x && newest.y == y && newest.z == z) {
      t->sinceLastPoint = 0;
      t->added = true;
      t->headFlare = t->flareSource == 0;
      return 1;
    }
  }
  t->points[static_cast<std::size_t>(t->next)] = {x, y, z, 0};
  t->next = (t->next + 1) % Trail::kMaxPoints;
  ++t->count;
  t->sinceLastPoint = 0;
  t->added = true;
  t->headFlare = t->flareSource == 0;
  return 1;
}

void Trails::removeTrail(void* handle) {
  _trails.remove_if([&](const std::unique_ptr<Trail>& t) { return t.get() == handle; });
}

void Trails::tick() {
  const float step = deviceState().frameStep;
  for (auto it = _trails.begin(); it != _trails.end();) {
    Trail& t = **it;
    // Points enter in time order and all age by the same step, so the one at oldest has the
    // greatest age and the loop below need only look there.
    for (int i = 0; i < t.count; ++i) t.points[static_cast<std::size_t>((t.oldest + i) % Trail::kMaxPoints)].age += step;
    while (t.count > 0 && t.points[static_cast<std::size_t>(t.oldest)].age > t.lifetime) {
      t.oldest = (t.oldest + 1) % Trail::kMaxPoints;
      --t.count;
    }
    // The flag set by addPoint lasts through one tick: the flare survives the tick after a new
    // point and goes out at the following one if no other point came.
    if (!t.added) t.headFlare = false;
    t.added = false;
    t.sinceLastPoint += step;
    // Both conditions are needed: a short-lived trail that has run empty stays for its object to
    // feed again, and a long-lived one stays until its last point has expired.
    if (t.count == 0 && t.sinceLastPoint > 3.0f) it = _trails.erase(it);
    else ++it;
  }
}

int Trails::renderTrailFlare(float x, float y, float z, float size) {
  Animation* flare = association(8).animation;
  if (!deviceState().hardware || !flare) {
    traceMessage("renderTrailFlare - sprite is NULL");
    return 0;
  }
  float sx, sy, depth;
  if (!projectWorldPoint(x, y, z, sx, sy, depth)) return 0;
  // Random factor from 0.85 to 1.15 in steps of 0.01, drawn anew at each call, which makes the
  // flare flicker.
  const float flicker = float(kov::platform::randomNext() % 31) * 0.01f + 0.85f;
  return drawScreenSprite(flare, sx, sy, depth, flicker * size * 1.35f, 255, 0);
}

int Trails::addTrailsToDisplayList() {
  for (const auto& t : _trails) {
    if (!isAnimation(t->animation)) {
      traceMessage("Can't find trail animation.");
      return 0;
    }
    // Segments join neighbouring points, so a single point draws nothing.
    const int n = t->count - 1;
    if (n < 1) continue;
    if (n > Trail::kMaxPoints) {
      traceMessage("addTrailsToDisplayList overflow");
      return 0;
    }
    for (int j = 0; j < n; ++j) {
      const Trail::Point& a = t->points[static_cast<std::size_t>((t->oldest + j) % Trail::kMaxPoints)];
      const Trail::Point& b = t->points[static_cast<std::size_t>((t->oldest + j + 1) % Trail::kMaxPoints)];
      Segment& s = _segments[static_cast<std::size_t>(j)];
      // The newer end's age picks the animation frame: at age 1 of lifetime 4 with 8 frames, f is
      // 0.25 and the frame is 2. The cap just under 1 keeps a point at the end of its life on the
      // last frame; a lifetime of 0 also gives the last frame.
      const float f = t->lifetime > 0 ? std::min(b.age / t->lifetime, 0.9999f) : 0.9999f;
      s.frame = std::clamp(static_cast<int>(float(t->animation->frameCount) * f), 0,
                           std::max(0, t->animation->frameCount - 1));
      s.from[0] = a.x, s.from[1] = a.y, s.from[2] = a.z;
      s.to[0] = b.x, s.to[1] = b.y, s.to[2] = b.z;
    }
    // Segment 0 is the oldest and n - 1 the head. A failure here ends the whole pass, so later
    // trails are not drawn.
    if (!drawTrail(*t, n)) return 0;
  }
  return 1;
}

int Trails::drawTrail(const Trail& t, int n) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  RenderStateCache& cache = renderStateCache();
  // The vertices are computed in the layer's own coordinates, so no world transform may be left
  // over from an earlier object.
  Result res = s.device->setTransform(kov::platform::device3d::TransformKind::World, Matrix4::identity());
  if (succeeded(res)) res = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (succeeded(res)) res = cache.setDepthTest(s.depthSetting);
  // Without depth writes the crossed quads and overlapping trails do not cut each other out of the
  // picture.
  if (succeeded(res)) res = cache.setDepthWrites(0);
  if (!KOV_D3D_OK(res)) return 0;
  if (t.headFlare) {
    const Segment& head = _segments[static_cast<std::size_t>(n - 1)];
    // The result is ignored on purpose of the flow: the ribbon is drawn even when the flare cannot
    // be.
    renderTrailFlare(head.to[0], head.to[1], head.to[2], t.halfWidth);
  }
  // World height z becomes the layer's y: (10, 20, 5) turns into (-10, 5, -20).
  const auto layer = [](const float w[3], float out[3]) { out[0] = -w[0], out[1] = w[2], out[2] = -w[1]; };
  // From the newest point back to the oldest: wider behind the head, nothing at the end.
  const int k = static_cast<int>(0.85f * float(n));
  const float grow = t.growth * t.halfWidth * 4.5f;
  // A trail of one segment has k = 0: it only widens.
  const float shrink = k > 0 ? (float(n - k) * grow + t.halfWidth) / float(k) : 0.0f;
  float width = t.halfWidth;
  float p[3];
  layer(_segments[static_cast<std::size_t>(n - 1)].to, p);
  CrossSection previous = crossSection(p, width, segmentAngle(_segments[static_cast<std::size_t>(n - 1)].from,
                                                              _segments[static_cast<std::size_t>(n - 1)].to));
  const float vs[4] = {1, 0, 0, 1};
  // Segments of one animation frame in a row share a texture: they go to the device as one
  // list, in the order they are made.
  _ribbon.clear();
  _ribbonIndices.clear();
  for (int j = n - 1; j >= 0; --j) {
    const Segment& seg = _segments[static_cast<std::size_t>(j)];
    // The joint at seg.from is shared with the next older segment, so its angle is taken from
    // both. The oldest segment has no such neighbour and is paired with itself.
    const Segment& older = _segments[static_cast<std::size_t>(j > 0 ? j - 1 : 0)];
    const float aj = segmentAngle(seg.from, seg.to), ao = segmentAngle(older.from, older.to);
    float mean = (aj + ao) / 2;
    if (std::fabs(aj - ao) >= kPi) mean = kPi - mean;
    if (j >= k) width += grow;
    else width = std::max(0.0f, width - shrink);
    layer(seg.from, p);
    const CrossSection next = crossSection(p, width, mean);
    // Four corners for the flat quad, then four for the standing one, each running from the newer
    // cross section to the older. The indices in kRibbonIndices rely on this order.
    const float* corners[8] = {previous.flat[0],     previous.flat[1],     next.flat[1],     next.flat[0],
                               previous.standing[0], previous.standing[1], next.standing[1], next.standing[0]};
    // Base for this segment's indices, which restart at 0 after each flush. At most 255 segments
    // of 8 vertices give 2040, well within 16 bits.
    const auto first = static_cast<std::uint16_t>(_ribbon.size());
    for (int i = 0; i < 8; ++i) {
      const float vv = t.animation->vFlip ? 1 - vs[i % 4] : vs[i % 4];
      _ribbon.push_back({corners[i][0], corners[i][1], corners[i][2], kRibbonColour, 0xFF000000u,
                         (i % 4) < 2 ? 0.0f : 1.0f, vv});
    }
    for (const std::uint16_t index : kRibbonIndices) _ribbonIndices.push_back(static_cast<std::uint16_t>(first + index));
    // Reusing the cross section as the next segment's start leaves no gap between segments.
    previous = next;
    // Keeps collecting while the next older segment shows the same frame; j = 0 always falls
    // through, so the last batch is drawn.
    if (j > 0 && _segments[static_cast<std::size_t>(j - 1)].frame == seg.frame) continue;
    // A material is set only without hardware rendering; an earlier failure is passed along and
    // skips the calls below.
    res = succeeded(res) && !s.hardware ? cache.setMaterial(t.animation->frameMaterial[static_cast<std::size_t>(seg.frame)])
                                        : res;
    if (succeeded(res)) res = cache.setTexture(t.animation->frameTexture[static_cast<std::size_t>(seg.frame)]);
    if (succeeded(res))
      res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(_ribbon),
                                           std::span<const std::uint16_t>(_ribbonIndices));
    if (!KOV_D3D_OK(res)) return 0;
    _ribbon.clear();
    _ribbonIndices.clear();
  }
  return 1;
}
