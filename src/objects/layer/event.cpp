/*
 * Runs the short-lived effects of the object layer: explosions, flying pieces, smoke, rings,
 * cluster fire and splashes. startEvent turns a description into a heap-held event and draws its
 * random values up front, so later positions follow from start, velocity and age alone. tick ages
 * the events and erases finished ones, addVisibleItems projects the rest into the sort array, and
 * drawItem draws the parts whose flag bits are set, clearing bits as parts finish and starting
 * child events. The sort entries point into the events, so tick must not run between
 * addVisibleItems and the drawing of those entries.
 */
#include "objects/layer/event.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "objects/layer/clumps.h"
#include "objects/layer/device_errors.h"
#include "objects/layer/display_list.h"
#include "objects/layer/model_rotation.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/render_state_cache.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::traceMessage;
using kov::platform::device3d::LitVertex;
using kov::platform::device3d::Matrix4;
using kov::platform::device3d::PrimitiveType;
using kov::platform::device3d::Result;
using kov::platform::device3d::TransformKind;
using kov::platform::device3d::succeeded;

namespace {

constexpr float kPi = 3.14159265f;

// Gives 0 to n - 1, and 0 for an n that is not positive. Centred uses are therefore lopsided:
// r(16) - 8 covers -8 to 7.
int r(int n) { return n > 0 ? kov::platform::randomNext() % n : 0; }

// The debris triangle, drawn from both sides.
constexpr float kDebrisCorners[3][5] = {{0.25f, 0.4f, -0.25f, 0, 0}, {0.6f, 0.15f, 0.5f, 1, 0}, {-0.15f, -0.1f, 0.3f, 1, 1}};
constexpr std::array<std::uint16_t, 6> kDebrisIndices = {0, 1, 2, 2, 1, 0};
// The two splash quads, each from both sides.
constexpr std::array<std::uint16_t, 24> kSplashIndices = {0, 1, 2, 2, 3, 0, 2, 1, 0, 0, 3, 2,
                                                          4, 5, 6, 6, 7, 4, 6, 5, 4, 4, 7, 6};
constexpr float kSplashU[8] = {0, 0, 0.99f, 0.99f, 0, 0, 0.99f, 0.99f};

// An id is a slot's index plus one, so slots must keep their place: a model that goes away leaves
// a null slot behind instead of being erased.
std::vector<const void*>& modelIds() {
  static std::vector<const void*> ids;
  return ids;
}

// The rotation of a fragment or debris piece with its position as the translation.
Matrix4 pieceMatrix(float a, float b, float c, const float position[3]) {
  // Roll is applied first, then pitch, then heading, because points are row vectors multiplied
  // from the left; this is also why the translation sits in row 3.
  Matrix4 m = modelRotationZ(c) * modelRotationX(a) * modelRotationY(b);
  m.m[3][0] = position[0], m.m[3][1] = position[1], m.m[3][2] = position[2];
  return m;
}

// The thrown path of a piece: start + velocity * age with 15 * age^2 off the vertical.
void thrown(const EffectParticle& p, float age, float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = p.start[k] + p.velocity[k] * age;
  out[1] -= 15.0f * age * age;
}

// Each state is set only if the one before succeeded, so the caller sees the first failure. Test
// and writes share one setting; drawSplash differs by turning writes off.
Result solidObjectStates() {
  RenderStateCache& cache = renderStateCache();
  const DeviceState& s = deviceState();
  Result res = cache.setDepthTest(s.depthSetting);
  if (succeeded(res)) res = cache.setDepthWrites(s.depthSetting);
  if (succeeded(res)) res = cache.setFillMode(kov::platform::device3d::kFillSolid);
  return res;
}

// The clamp to 0..3 keeps the divisor 4 - smokeDetail() between 1 and 4, so it cannot reach zero.
int smokeDetail() { return std::clamp(deviceState().settings.word(ObjectsLayerSettings::kDeviceLevel), 0, 3); }

}  // namespace

Event::Event(const std::string& folder) : Sprite(folder) {}
Event::~Event() = default;

// Looks for the model first, then for a free slot, and appends only when there is neither. With
// slots {A, null, C}, A gives 1 again and a new D takes id 2. Id 0 stands for no model.
std::uint32_t Event::modelIdOf(const void* model) {
  if (!model) return 0;
  std::vector<const void*>& ids = modelIds();
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == model) return static_cast<std::uint32_t>(i + 1);
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!ids[i]) {
      ids[i] = model;
      return static_cast<std::uint32_t>(i + 1);
    }
  ids.push_back(model);
  return static_cast<std::uint32_t>(ids.size());
}

// An id holds until endEventsOfModel frees its slot; from then on it gives null, or whichever
// model has taken the slot since.
const void* Event::modelOfId(std::uint32_t id) {
  const std::vector<const void*>& ids = modelIds();
  if (id == 0 || id > ids.size()) return nullptr;
  return ids[id - 1];
}

int Event::eventCount() const {
  int n = 0;
  for (const auto& e : _events) n += e->ended ? 0 : 1;
  return n;
}

// Returns 1 when the event was added and 0 when a value is not finite. Parts whose animation is
// not loaded lose their flag here, so an event left with no flags is erased at the next tick.
int Event::startEvent(const EffectEventDesc& d) {
  auto e = std::make_unique<EffectEvent>();
  for (float v : {d.x, d.y, d.z, d.scale, d.duration, d.speedFactor, d.pitch, d.heading, d.roll, d.offsetX, d.offsetY,
                  d.offsetZ})
    if (!std::isfinite(v)) return 0;  // a record no effect can be placed from
  // A duration below a millisecond, zero and negative ones included, is replaced by the longest
  // one the sprite base reports.
  e->duration = d.duration >= 0.001f ? d.duration : Sprite::largestDuration();
  e->flags = d.flags;
  e->x = d.x, e->y = d.y, e->z = d.z;
  e->scale = d.scale;
  e->speedFactor = d.speedFactor;
  const auto copyPlacement = [&] {
    e->pitch = d.pitch, e->heading = d.heading, e->roll = d.roll;
    e->offset[0] = d.offsetX, e->offset[1] = d.offsetY, e->offset[2] = d.offsetZ;
  };
  // Without a model the polygonal flag stays: nothing flies apart, and the flag still keeps
  // the separate smoke trail away (fragments would carry the smoke).
  if ((e->flags & EffectFlag::kPolygonal) && d.modelId) {
    copyPlacement();
    // preparePolygonalExplosion negates this component onto the vertical axis, so -5 becomes an
    // upward push of 5 on every fragment.
    if (e->flags & EffectFlag::kLowOffset) e->offset[2] = -5.0f;
    e->model = static_cast<const ModelRecord*>(modelOfId(d.modelId));
    preparePolygonalExplosion(*e);
  }
  if (e->flags & EffectFlag::kDebris) {
    copyPlacement();
    prepareDebris(*e);
  }
  if (e->flags & EffectFlag::kCluster) prepareCluster(*e);
  if ((e->flags & EffectFlag::kSmokeTrail) && !(e->flags & EffectFlag::kPolygonal)) {
    if (association(3).animation) prepareSmokeTrail(*e);
    else e->flags &= ~EffectFlag::kSmokeTrail;
  }
  if (e->flags & EffectFlag::kSmokeColumn) {
    if (association(2).animation) prepareSmokeColumn(*e);
    else e->flags &= ~EffectFlag::kSmokeColumn;
  }
  const std::pair<std::uint32_t, int> puffs[3] = {{EffectFlag::kRisingPuff, 3}, {EffectFlag::kPuff, 4}, {EffectFlag::kPuff7, 7}};
  // The puff flags share one drift velocity, so it is prepared once however many of them are set.
  bool puff = false;
  for (const auto& [flag, slot] : puffs) {
    if (!(e->flags & flag)) continue;
    if (association(slot).animation) puff = true;
    else e->flags &= ~flag;
  }
  if (puff) preparePuff(*e);
  e->item.kind = BX_GO_EFFECT;
  // The record and its event point at each other, and drawItem checks both directions. The event
  // lives on the heap, so moving its owner into the list leaves both addresses unchanged.
  e->item.handle = e.get();
  _events.push_front(std::move(e));
  return 1;
}

// Wind plus a random part of -2.4 to 2.1 on each axis; the rise therefore lies between 5.6 and
// 10.1 units per second. drawItem adds this to the event's own position.
void Event::preparePuff(EffectEvent& e) {
  const DeviceState& s = deviceState();
  e.puffVelocity[0] = s.windX + float(r(16) - 8) * 0.3f;
  e.puffVelocity[1] = s.windY + float(r(16) - 8) * 0.3f;
  e.puffVelocity[2] = 8.0f + float(r(16) - 8) * 0.3f;
}

void Event::prepareSmokeColumn(EffectEvent& e) {
  const DeviceState& s = deviceState();
  // The full number of particles at detail 3, a quarter of it at detail 0. drawSmokeColumn
  // shortens the particle lifetime by the same divisor.
  const int n = kSmokeParticles / (4 - smokeDetail());
  e.smoke.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    SmokeParticle& p = e.smoke[static_cast<std::size_t>(i)];
    p.start[0] = e.x, p.start[1] = e.y, p.start[2] = e.z;
    p.velocity[0] = s.windX + float(r(10) - 5) * 0.3f;
    p.velocity[1] = s.windY + float(r(10) - 5) * 0.3f;
    p.velocity[2] = 4.0f + float(r(12) - 5) * 0.3f;
    // Particles leave the same point 1.6 s apart, the i-th at i * 1.6 s, which is what forms a
    // column instead of a single cloud.
    p.startTime = float(i) * 1.6f;
    p.value = r(70) + 10;
  }
}

// Makes one particle for each fragment of each model group. A fragment's velocity grows with its
// turned distance from the model origin, so outer parts fly faster than inner ones.
void Event::preparePolygonalExplosion(EffectEvent& e) {
  const ModelRecord* model = Clumps::find(e.model);
  if (!model) {
    traceMessage("Object to preparePolygonalExplosion corrupt.");
    e.flags &= ~EffectFlag::kPolygonal;
    e.model = nullptr;
    return;
  }
  const Matrix4 turn = modelRotationX(-e.pitch) * modelRotationY(kPi - e.heading);
  // World (x, y, z) becomes (-x, z, -y) in the space the pieces are drawn in, with the second
  // component vertical: (10, 20, 5) turns into (-10, 5, -20). Code that hands a piece's position
  // back to the world must undo this.
  const float origin[3] = {-e.x, e.z, -e.y};
  const float push[3] = {e.offset[0], -e.offset[2], e.offset[1]};
  for (int g = 0; g < model->groupCount && g <= kMaxModelGroups; ++g) {
    const std::vector<Fragment>& fragments = model->groupFragments[static_cast<std::size_t>(g)];
    for (std::size_t f = 0; f < fragments.size(); ++f) {
      const float* c = fragments[f].centre;
      EffectParticle p;
      p.group = g, p.fragment = static_cast<int>(f);
      for (int k = 0; k < 3; ++k) {
        const float turned = c[0] * turn.m[0][k] + c[1] * turn.m[1][k] + c[2] * turn.m[2][k];
        p.start[k] = turned + origin[k];
        // The random factor is 0.5, 1 or 1.5 and is drawn separately per axis, which also bends
        // the direction. A turned centre of 2 with no push and speed factor 4 gives 4, 8 or 12.
        p.velocity[k] = (turned + push[k]) * (1.0f + float(r(3) - 1) * 0.5f) * e.speedFactor;
      }
      for (float& spin : p.spin) spin = float(r(64) - 32) * 0.03f;
      // Between half and just under the whole event duration, counted from the end of the piece's
      // own delay of at most 0.297 s.
      p.lifetime = (1.0f + float(r(100)) * 0.01f) * e.duration * 0.5f;
      p.delay = (e.flags & EffectFlag::kFragmentsAtOnce) ? 0.0f : float(r(100)) * 0.003f;
      // Only these larger pieces leave smoke or catch fire in drawFragments, which limits the
      // number of child events.
      p.big = fragments[f].vertices.size() > 6;
      e.particles.push_back(p);
    }
  }
}

void Event::prepareDebris(EffectEvent& e) {
  const int n = (e.flags & EffectFlag::kLightDebris) ? 20 : 10;
  // Debris is appended behind fragments that may already be in the vector; the group number tells
  // the kinds apart when drawing.
  const std::size_t first = e.particles.size();
  e.particles.resize(first + static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    EffectParticle& p = e.particles[first + static_cast<std::size_t>(i)];
    p.group = -1;  // a debris piece, not a fragment
    p.start[0] = -e.x, p.start[1] = e.z, p.start[2] = -e.y;
    for (float& v : p.velocity) v = float(r(15) - 7) * e.speedFactor;
    for (float& spin : p.spin) spin = float(r(65) - 32) * 0.1f;
    p.lifetime = 3.0f;
    p.delay = float(r(30)) * 0.01f;
  }
}

// Places three rings of 16 bomblets, so kClusterBomblets must be at least 48. Each ring has 65
// percent of the radius before it: a scale of 100 gives 100, 65 and 42.25, scattered by up to 15,
// 9 and 6 on each axis. The first radius is at least 5.
void Event::prepareCluster(EffectEvent& e) {
  e.bomblets.resize(kClusterBomblets);
  float radius = std::max(e.scale, 5.0f), angle = 0;
  for (int ring = 0; ring < 3; ++ring) {
    const int spread = std::max(1, static_cast<int>(0.15f * radius));
    for (int i = 0; i < 16; ++i) {
      Bomblet& b = e.bomblets[static_cast<std::size_t>(ring * 16 + i)];
      b.x = e.x + std::cos(angle) * (radius + float(r(2 * spread) - spread));
      b.y = e.y + std::sin(angle) * (radius + float(r(2 * spread) - spread));
      b.z = e.z - 10.0f;
      b.delay = float(r(8)) * 0.1f;
      b.fired = false;
      angle += kPi / 8;
    }
    // After 16 steps the angle has made a full turn; this extra half step puts the next ring's
    // bomblets between those of the ring outside it.
    angle += kPi / 16;
    radius *= 0.65f;
  }
}

// Sets emitters 30 degrees apart, flying outwards and up. Unlike fragments and debris they are
// kept in world axes with z vertical, and advanceSmokeTrail relies on that.
void Event::prepareSmokeTrail(EffectEvent& e) {
  e.particles.resize(kTrailEmitters);
  for (int i = 0; i < kTrailEmitters; ++i) {
    EffectParticle& p = e.particles[static_cast<std::size_t>(i)];
    const float a = float(i) * kPi / 6;
    p.group = -2;
    p.start[0] = e.x, p.start[1] = e.y, p.start[2] = e.z - 0.5f;
    p.velocity[0] = std::sin(a) * 5.0f * e.speedFactor;
    p.velocity[1] = std::cos(a) * 5.0f * e.speedFactor;
    p.velocity[2] = 3.0f * e.speedFactor;
    p.lifetime = 30.0f;
  }
}

// Marks the events instead of erasing them, so sort entries already pointing at their records stay
// valid until the next tick, while drawItem skips them at once. The id slot is nulled, not
// removed, so other models keep their ids.
void Event::endEventsOfModel(const void* model) {
  if (!model) return;
  for (auto& e : _events)
    if (e->model == model) e->ended = true;
  for (const void*& id : modelIds())
    if (id == model) id = nullptr;
}

void Event::endAll() {
  for (auto& e : _events) e->ended = true;
}

// Removes events that were ended, have outlived their duration or have no flags left. Erasing
// destroys the records that earlier sort entries point to.
void Event::tick() {
  const float step = deviceState().frameStep;
  for (auto it = _events.begin(); it != _events.end();) {
    EffectEvent& e = **it;
    e.elapsed += step;
    if (e.ended || e.elapsed >= e.duration || e.flags == 0) it = _events.erase(it);
    else ++it;
  }
}

// Events outside the view are added too, with visible 0, and drawItem then skips them. Their age
// still advances in tick, but anything drawItem moves or starts waits until they are visible.
void Event::addVisibleItems(SortEntry* entries, int& count, int capacity) {
  for (auto& e : _events) {
    if (e->ended) continue;
    if (count >= capacity) {
      traceMessage("addEventsToDisplayList overflow");
      return;
    }
    float sx = 0, sy = 0, depth = 0;
    const bool visible = projectWorldPoint(e->x, e->y, e->z, sx, sy, depth);
    DisplayRecord& item = e->item;
    // Converting a float outside the int range is undefined, so the value is clamped first;
    // infinities and NaN become a point far off the screen.
    item.screenX = std::isfinite(sx) ? static_cast<int>(std::clamp(sx, -1e6f, 1e6f)) : -1000000;
    item.screenY = std::isfinite(sy) ? static_cast<int>(std::clamp(sy, -1e6f, 1e6f)) : -1000000;
    item.depth = depth;
    item.visible = visible ? 1 : 0;
    entries[count++] = {depth, &item};
  }
}

// Adds a separate event, so references into the parent and its particle lists stay valid while the
// parent is being drawn. The child gets its sort entry at the next addVisibleItems.
int Event::childEvent(std::uint32_t flags, float x, float y, float z, float duration) {
  EffectEventDesc d;
  d.flags = flags;
  d.x = x, d.y = y, d.z = z;
  d.duration = duration;
  d.speedFactor = 4.0f;
  return startEvent(d);
}

// Each part that finishes clears its own flag, and tick erases the event once none is left.
// Comparing the record's address with the event's own rejects a copied record.
int Event::drawItem(const DisplayRecord& item) {
  auto* e = static_cast<EffectEvent*>(item.handle);
  if (!e || &e->item != &item || e->ended || !item.visible) return 1;
  const float sx = float(item.screenX), sy = float(item.screenY), depth = item.depth;
  const float step = deviceState().frameStep;
  // A slot with no positive duration counts as finished, which also avoids a division by zero.
  const auto progress = [&](int slot) {
    const float d = association(slot).duration;
    return d > 0 ? e->elapsed / d : 1.0f;
  };
  // With 10 frames, t = 0.35 gives frame 3, and t = 1 is held at frame 9. An animation without
  // frames gives 0.
  const auto frameAt = [](const Animation* a, float t) {
    return std::clamp(static_cast<int>(float(a->frameCount) * t), 0, std::max(0, a->frameCount - 1));
  };

  if (e->flags & EffectFlag::kLensFlare) {
    if (_lensFlare && isAnimation(_lensFlare))
      drawScreenSprite(_lensFlare, sx, sy, depth, (0.1f - e->elapsed) * 80.0f, 220, 0);
    else
      traceMessage("drawEventGraphics no lens-flare animation");
    // Cleared after the first draw, with or without an animation, so the flare shows for a single
    // frame. Its size comes from the age at that moment: 0.02 s gives 0.08 * 80 = 6.4.
    e->flags &= ~EffectFlag::kLensFlare;
  }
  const std::uint32_t puffFlags = EffectFlag::kRisingPuff | EffectFlag::kPuff | EffectFlag::kPuff7;
  if (e->flags & puffFlags) {
    // With several puff flags set, only the first in this order is drawn, and its end clears them
    // all.
    const int slot = (e->flags & EffectFlag::kRisingPuff) ? 3 : (e->flags & EffectFlag::kPuff) ? 4 : 7;
    const AnimationSlot a = association(slot);
    if (a.animation) {
      const float t = progress(slot);
      if (t >= 1) {
        e->flags &= ~puffFlags;
      } else {
        drawScreenSprite(a.animation, sx, sy, depth, (1 + 2 * t) * a.scale,
                         (e->flags & EffectFlag::kBrightPuff) ? 255 : 40, frameAt(a.animation, t));
        // Moves the event itself, so the next projection follows the puff, and so does any other
        // part placed from the event's position.
        e->x += e->puffVelocity[0] * step;
        e->y += e->puffVelocity[1] * step;
        e->z += e->puffVelocity[2] * step;
      }
    }
  }
  if (e->flags & (EffectFlag::kFireball | EffectFlag::kSmallFire)) {
    const AnimationSlot a = association(1);
    if (a.animation) {
      const float t = progress(1);
      if (t < 1)
        drawScreenSprite(a.animation, sx, sy, depth, a.scale * ((e->flags & EffectFlag::kFireball) ? 1.0f : 0.15f),
                         250, frameAt(a.animation, t));
      else
        e->flags &= ~(EffectFlag::kFireball | EffectFlag::kSmallFire);
    }
  }
  if ((e->flags & EffectFlag::kPolygonal) && e->model) drawFragments(*e);
  if (e->flags & EffectFlag::kDebris) drawDebris(*e);
  if ((e->flags & EffectFlag::kSmokeTrail) && !(e->flags & EffectFlag::kPolygonal)) advanceSmokeTrail(*e);
  if (e->flags & EffectFlag::kRing) {
    if (association(0).animation) {
      const float t = progress(0);
      if (t < 1) drawRing(*e, t);
      else e->flags &= ~EffectFlag::kRing;
    }
  }
  if (e->flags & EffectFlag::kSmokeColumn) drawSmokeColumn(*e);
  if (e->flags & EffectFlag::kCluster) {
    if (e->elapsed < e->duration) fireCluster(*e);
    else e->flags &= ~EffectFlag::kCluster;
  }
  const std::pair<std::uint32_t, int> splashes[2] = {{EffectFlag::kSplashColumn, 10}, {EffectFlag::kSplashRing, 11}};
  for (const auto& [flag, slot] : splashes) {
    if (!(e->flags & flag) || !association(slot).animation) continue;
    const float t = progress(slot);
    if (t < 1) drawSplash(*e, slot, t);
    else e->flags &= ~flag;
  }
  return 1;
}

void Event::drawFragments(EffectEvent& e) {
  const ModelRecord* model = Clumps::find(e.model);
  DeviceState& s = deviceState();
  if (!model || !s.device) return;
  RenderStateCache& cache = renderStateCache();
  if (!KOV_D3D_OK(solidObjectStates())) return;
  const HeightCallback ground = DisplayList::heightCallback();
  const float floor = e.z - 0.5f;
  for (EffectParticle& p : e.particles) {
    // Skips debris and trail particles, whose group is negative, and indices that do not fit the
    // model.
    if (p.group < 0 || p.group >= model->groupCount || p.group >= static_cast<int>(model->groups.size())) continue;
    const std::vector<Fragment>& fragments = model->groupFragments[static_cast<std::size_t>(p.group)];
    if (p.fragment < 0 || p.fragment >= static_cast<int>(fragments.size())) continue;
    const float age = e.elapsed - p.delay;
    // Written as a negation so that a NaN age is skipped too. A lifetime of -1 can never pass,
    // which is how a piece is retired.
    if (!(age > 0 && age < p.lifetime)) continue;
    float pos[3];
    float turnAge = age;
    if (_ground) {
      thrown(p, age, pos);
      // The height callback takes world x and y, so both horizontal components are negated back;
      // pos[1] is already the height.
      const float h = ground(-pos[0], -pos[2]);
      if (pos[1] < h) {
        pos[1] = h;
        p.lifetime = -1;  // drawn on the ground this frame, never again
      }
    } else if (e.flags & EffectFlag::kFragmentsStop) {
      // The first frame below the floor fixes both position and age. From then on the piece is
      // drawn there with its rotation frozen, until its lifetime runs out.
      if (!p.landed) {
        thrown(p, age, pos);
        if (pos[1] < floor) {
          p.landed = true;
          std::copy(pos, pos + 3, p.landing);
          p.landingAge = age;
        }
      }
      if (p.landed) std::copy(p.landing, p.landing + 3, pos), turnAge = p.landingAge;
    } else {
      thrown(p, age, pos);
    }
    // At age zero the spin terms vanish and the piece has the event's own pose; from there it
    // tumbles at a constant rate about each axis.
    const Matrix4 world = pieceMatrix(p.spin[0] * turnAge - e.pitch, p.spin[1] * turnAge + kPi - e.heading,
                                      p.spin[2] * turnAge + e.roll, pos);
    const PrimitiveGroup& g = model->groups[static_cast<std::size_t>(p.group)];
    const Fragment& f = fragments[static_cast<std::size_t>(p.fragment)];
    Result res = s.device->setTransform(TransformKind::World, world);
    if (succeeded(res)) res = cache.setMaterial(g.material);
    if (succeeded(res)) res = cache.setTexture(g.texture);
    if (succeeded(res) && !f.indices.empty())
      res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleList,
                                           std::span<const kov::platform::device3d::Vertex>(f.vertices),
                                           std::span<const std::uint16_t>(f.indices));
    if (!KOV_D3D_OK(res)) return;
    // Only large pieces still in flight get here: one that touched the ground this frame already
    // has lifetime -1. Smoke adds one puff per piece and drawn frame.
    if (p.big && !p.landed && p.lifetime > 0) {
      const float wx = -pos[0], wy = -pos[2], wz = pos[1];
      if ((e.flags & EffectFlag::kSmokeTrail) && association(3).animation)
        childEvent(EffectFlag::kRisingPuff, wx, wy, wz, association(3).duration);
      if ((e.flags & EffectFlag::kFragmentFire) && r(32) == 0) {
        childEvent(EffectFlag::kSmallFire, wx, wy, wz, association(1).duration);
        // The small fire takes the piece's place, so the fragment is not drawn again. The chance
        // is 1 in 32 per drawn frame, so it depends on the frame rate.
        p.lifetime = -1;
      }
    }
  }
  // Extra fireballs during the first 0.4 s, with a chance of 1 in 16 per frame and up to 9.6 units
  // away on each axis.
  if (e.elapsed < 0.4f && s.hardware && r(16) == 0)
    childEvent(EffectFlag::kFireball, e.x + float(r(64) - 32) * 0.3f, e.y + float(r(64) - 32) * 0.3f,
               e.z + float(r(64) - 32) * 0.3f, association(1).duration);
  // Put back to identity so that what is drawn next is not placed by the last fragment's matrix.
  s.device->setTransform(TransformKind::World, Matrix4::identity());
}

void Event::drawDebris(EffectEvent& e) {
  DeviceState& s = deviceState();
  if (!s.device) return;
  RenderStateCache& cache = renderStateCache();
  Result res = solidObjectStates();
  const bool light = (e.flags & EffectFlag::kLightDebris) != 0;
  const Animation* textured = light ? association(9).animation : nullptr;
  if (succeeded(res) && textured && !s.hardware) res = cache.setMaterial(textured->frameMaterial[0]);
  if (succeeded(res)) res = cache.setTexture(textured ? textured->frameTexture[0] : 0);
  if (!KOV_D3D_OK(res)) return;
  // Light debris has one colour at all corners; dark debris has three shades, which blend across
  // the triangle.
  const std::uint32_t colours[3] = {light ? 0xFFDCDCDCu : 0xFF464646u, light ? 0xFFDCDCDCu : 0xFF141414u,
                                    light ? 0xFFDCDCDCu : 0xFF2D2D2Du};
  LitVertex triangle[3];
  for (int i = 0; i < 3; ++i)
    triangle[i] = {kDebrisCorners[i][0], kDebrisCorners[i][1], kDebrisCorners[i][2], colours[i], 0xFF000000u,
                   kDebrisCorners[i][3], kDebrisCorners[i][4]};
  for (const EffectParticle& p : e.particles) {
    if (p.group != -1) continue;
    const float age = e.elapsed - p.delay;
    if (!(age > 0 && age < p.lifetime)) continue;
    float pos[3];
    thrown(p, age, pos);
    const Matrix4 world =
        pieceMatrix(p.spin[0] * age - e.pitch, p.spin[1] * age + kPi - e.heading, p.spin[2] * age + e.roll, pos);
    res = s.device->setTransform(TransformKind::World, world);
    if (succeeded(res))
      res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(triangle),
                                           std::span<const std::uint16_t>(kDebrisIndices));
    // Leaves the loop instead of returning, so the world matrix is still reset below.
    if (!KOV_D3D_OK(res)) break;
  }
  s.device->setTransform(TransformKind::World, Matrix4::identity());
}

// Draws nothing itself: each flying emitter starts a rising puff at its current place every frame.
// Once all have come down, one smoke column starts at the event and the trail ends. At speed
// factor 4 an emitter lands after about 0.84 s, some 17 units out.
void Event::advanceSmokeTrail(EffectEvent& e) {
  const AnimationSlot puff = association(3);
  // Stays true when the puff animation is missing, so the trail then goes straight on to the
  // column. Otherwise the column starts a frame after the last landing, since an emitter landing
  // in this frame has already cleared it.
  bool allLanded = true;
  if (!puff.animation) {
    traceMessage("drawExplosionSmokeTrail no low-density smoke animation");
  } else {
    for (EffectParticle& p : e.particles) {
      if (p.group != -2 || p.landed) continue;
      allLanded = false;
      const float age = e.elapsed;
      if (!(age > 0 && age < p.lifetime)) continue;
      float pos[3];
      for (int k = 0; k < 3; ++k) pos[k] = p.start[k] + p.velocity[k] * age;
      pos[2] -= 15.0f * age * age;
      if (pos[2] >= e.z - 1.0f) childEvent(EffectFlag::kRisingPuff, pos[0], pos[1], pos[2], puff.duration);
      else p.landed = true;
    }
  }
  if (!allLanded) return;
  if (!association(2).animation) traceMessage("drawExplosionSmokeTrail no burning-smoke animation");
  else childEvent(EffectFlag::kSmokeColumn, e.x, e.y, e.z, 9.0f);
  e.flags &= ~EffectFlag::kSmokeTrail;
}

// Approximates the circle with 32 beams of 11.25 degrees each, its radius growing from 0 to the
// event's scale as t goes from 0 to 1. Neighbouring beams compute their shared end from the same
// angle, so no gap opens.
void Event::drawRing(EffectEvent& e, float t) {
  Animation* a = association(0).animation;
  const float radius = e.scale * t;
  LaserRecord beam;
  beam.animation = a;
  beam.frameCounter = std::clamp(static_cast<int>(float(a->frameCount) * t), 0, std::max(0, a->frameCount - 1));
  for (int i = 0; i < 32; ++i) {
    const float angles[2] = {float(i) * kPi / 16, float(i + 1) * kPi / 16};
    for (int k = 0; k < 2; ++k) {
      beam.ends[k][0] = e.x + std::cos(angles[k]) * radius;
      beam.ends[k][1] = e.y + std::sin(angles[k]) * radius;
      beam.ends[k][2] = e.z;
      beam.visible[k] = projectWorldPoint(beam.ends[k][0], beam.ends[k][1], beam.ends[k][2], beam.screen[k][0],
                                          beam.screen[k][1], beam.depth[k])
                            ? 1
                            : 0;
    }
    if (!drawLaser(beam)) return;
  }
}

void Event::drawSmokeColumn(EffectEvent& e) {
  const AnimationSlot a = association(2);
  if (!a.animation) {
    e.flags &= ~EffectFlag::kSmokeColumn;
    return;
  }
  // Gives 9, 12, 18 or 36 seconds for detail 0 to 3.
  const float lifetime = 36.0f / float(4 - smokeDetail());
  const int last = std::max(0, a.animation->frameCount - 1);
  bool any = false;
  for (const SmokeParticle& p : e.smoke) {
    // A particle whose start time has not come gets 0.3, which the strict test below rejects, so
    // it is not drawn.
    const float age = e.elapsed >= p.startTime ? e.elapsed - p.startTime : 0.3f;
    // A particle just at 0.3 s still keeps the column: a frame landing exactly there would
    // otherwise end every column before its first puff is drawn.
    if (e.elapsed >= p.startTime && age >= 0.3f && age < lifetime) any = true;
    if (!(age > 0.3f && age < lifetime)) continue;
    float sx, sy, depth;
    if (projectWorldPoint(p.start[0] + p.velocity[0] * age, p.start[1] + p.velocity[1] * age,
                          p.start[2] + p.velocity[2] * age, sx, sy, depth))
      drawScreenSprite(a.animation, sx, sy, depth, (1 + 0.32f * age) * a.scale, p.value, last);
  }
  // No particle can have reached 0.3 s before the event has, so an empty column ends only after
  // that. Lifetimes of at least 9 s overlap the 1.6 s spacing, so this happens when the last
  // particle expires.
  if (!any && e.elapsed >= 0.3f) e.flags &= ~EffectFlag::kSmokeColumn;
}

// Fires each bomblet once, on the first draw after its delay of 0 to 0.7 s. Every second one also
// starts a smoke column of 5 s. The flag goes in the frame in which none is left waiting.
void Event::fireCluster(EffectEvent& e) {
  bool all = true;
  for (std::size_t i = 0; i < e.bomblets.size(); ++i) {
    Bomblet& b = e.bomblets[i];
    if (b.fired) continue;
    if (e.elapsed <= b.delay) {
      all = false;
      continue;
    }
    b.fired = true;
    if (association(1).animation) childEvent(EffectFlag::kSmallFire, b.x, b.y, b.z, association(1).duration);
    else traceMessage("drawClusterExplosion no fire animation");
    if (i % 2 == 0) {
      if (association(2).animation) childEvent(EffectFlag::kSmokeColumn, b.x, b.y, b.z, 5.0f);
      else traceMessage("drawClusterExplosion no burning-smoke animation");
    }
  }
  if (all) e.flags &= ~EffectFlag::kCluster;
}

void Event::drawSplash(EffectEvent& e, int slot, float t) {
  DeviceState& s = deviceState();
  const Animation* a = association(slot).animation;
  if (!s.device || !a) return;
  RenderStateCache& cache = renderStateCache();
  Result res = s.device->setTransform(TransformKind::World, Matrix4::identity());
  if (succeeded(res)) res = cache.setFillMode(kov::platform::device3d::kFillSolid);
  if (succeeded(res)) res = cache.setDepthTest(s.depthSetting);
  // The quads are still hidden by nearer objects, but leave no depth of their own that would cut
  // off things drawn after them.
  if (succeeded(res)) res = cache.setDepthWrites(0);
  if (succeeded(res) && !s.hardware) res = cache.setMaterial(a->frameMaterial[0]);
  if (succeeded(res)) res = cache.setTexture(a->frameTexture[0]);
  if (!KOV_D3D_OK(res)) return;
  const float p[3] = {-e.x, e.z, -e.y};
  LitVertex v[8];
  if (slot == 10) {
    // Two upright quads crossing at right angles widen steadily while their height rises and falls
    // with a half sine. At speed factor 4 and t = 0.5 the half width is 0.7 * 4 * 1.6 = 4.48 and
    // the height is 56.
    const float w = (t + 0.2f) * e.speedFactor * 1.6f;
    const float bottom = p[1], top = p[1] + std::sin(t * kPi) * e.speedFactor * 14.0f;
    const float heights[4] = {bottom, top, top, bottom};
    const float across[4] = {-w, -w, w, w};
    const float vs[4] = {0.99f, 0, 0, 0.99f};
    for (int i = 0; i < 4; ++i) {
      const float vv = a->vFlip ? 0.99f - vs[i] : vs[i];
      v[i] = {p[0] + across[i], heights[i], p[2], 0xFFFAFAFAu, 0xFF000000u, kSplashU[i], vv};
      v[i + 4] = {p[0], heights[i], p[2] + across[i], 0xFFFAFAFAu, 0xFF000000u, kSplashU[i + 4], vv};
    }
    res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(v),
                                         std::span<const std::uint16_t>(kSplashIndices));
  } else {
    // A flat quad that spreads and fades: at speed factor 4 and t = 0.5 it reaches 19.2 units each
    // way with alpha 127. It lies 0.1 above the event's height, which keeps it off a surface at
    // that height.
    const float side = e.speedFactor * t * 9.6f;
    const float dx[4] = {-side, -side, side, side}, dz[4] = {-side, side, side, -side};
    const float vs[4] = {0, 0.99f, 0.99f, 0};
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp((1 - t) * 255.0f, 0.0f, 255.0f));
    for (int i = 0; i < 4; ++i)
      v[i] = {p[0] + dx[i], e.z + 0.1f, p[2] + dz[i], alpha << 24 | 0xFAFAFAu, 0xFF000000u, kSplashU[i], vs[i]};
    res = s.device->drawIndexedPrimitive(PrimitiveType::TriangleList, std::span<const LitVertex>(v, 4),
                                         std::span<const std::uint16_t>(kSplashIndices.data(), 6));
  }
  KOV_D3D_OK(res);
}
