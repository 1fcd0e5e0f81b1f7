/*
 * Turns the caller's records into one frame's drawing order and then draws it. build() checks the
 * root records, projects them, swaps in reduced models, gathers occluders and shadows, copies the
 * children and sorts the roots far to near; drawSky() and draw() then work from those tables. The
 * sort entries point into the caller's array, so it must stay alive and in place until draw() is
 * done. build() changes handles and child marks in those records, and draw() puts them back. The
 * ground height callback is shared by all lists.
 */
#include "objects/layer/display_list.h"

#include <algorithm>
#include <cmath>

#include "objects/layer/atmosphere.h"
#include "objects/layer/clumps.h"
#include "objects/layer/device_errors.h"
#include "objects/layer/event.h"
#include "objects/layer/gun.h"
#include "objects/layer/object_camera.h"
#include "objects/layer/trails.h"
#include "platform/trace.h"

using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

float flatGround(float, float) { return 0.0f; }
HeightCallback groundHeight = flatGround;

// Extent beyond which a model counts as backdrop: forced ones get a fixed sort key, and unlit or
// light models are kept out of the occluders.
constexpr float kLargeModel = 1000.0f;

// A screen coordinate as the record holds it, whatever the projection gave.
int pixel(float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : -1000000; }

}  // namespace

// Null brings back the flat ground at height 0, so the stored callback can be called without a
// check.
void DisplayList::setHeightCallback(HeightCallback callback) { groundHeight = callback ? callback : flatGround; }
HeightCallback DisplayList::heightCallback() { return groundHeight; }

// Quicksort on an explicit stack, largest key first; entries with equal keys may change places.
// Keys 5, 9, 1 take 9 as pivot, swap to 9, 5, 1, and only the part 5, 1 is left to look at.
void sortFarToNear(SortEntry* entries, int count) {
  if (count < 2) return;
  struct Range {
    int low, high;
  };
  // Pushing the larger part first keeps the stack within log2 of the count.
  Range stack[64];
  int top = 0;
  stack[top++] = {0, count - 1};
  while (top > 0) {
    const Range r = stack[--top];
    int i = r.low, j = r.high;
    const float pivot = entries[(r.low + r.high) / 2].key;
    while (i <= j) {
      while (entries[i].key > pivot) ++i;
      while (entries[j].key < pivot) --j;
      if (i <= j) std::swap(entries[i++], entries[j--]);
    }
    const Range left{r.low, j}, right{i, r.high};
    const bool leftLarger = left.high - left.low > right.high - right.low;
    for (const Range& part : leftLarger ? std::array<Range, 2>{left, right} : std::array<Range, 2>{right, left})
      if (part.low < part.high && top < 64) stack[top++] = part;
  }
}

DisplayList::DisplayList(const DisplayListModules& modules) : InitDevice(0), _modules(modules) {}
DisplayList::~DisplayList() = default;

void DisplayList::setLight(float x, float y, float z) {
  _light[0] = x, _light[1] = y, _light[2] = z;
}

// Stops at the root limit; the event module fills the same table later, up to the larger bound
// passed to it in build().
bool DisplayList::addSorted(DisplayRecord* record, float key) {
  if (_sortedCount >= kMaxRootEntries) return false;
  _sort[static_cast<std::size_t>(_sortedCount++)] = {key, record};
  return true;
}

// An object turned away here is still drawn; it just has no occluder state for draw() to copy into
// its visible field.
bool DisplayList::addOccluder(const Occluder& occluder) {
  if (_occluderCount >= kMaxOccluders) return false;
  _occluders[static_cast<std::size_t>(_occluderCount++)] = occluder;
  return true;
}

// Builds a root record of its own for the shadow, kept in _extra because the sort table only
// stores pointers. The handle may already be a reduced variant, so the shadow is taken from the
// main model.
void DisplayList::addShadow(const DisplayRecord& record) {
  const ModelRecord* model = Clumps::find(record.handle);
  if (!model) return;
  const ModelRecord* main = model->mainModel ? model->mainModel : model;
  if (!main->shadow || _light[2] > 0.1f) return;
  // Sub-parts find their parent by id, and shadow ids are the real ones plus kShadowIdOffset. A
  // record with children therefore needs an id within the permitted range.
  if (record.children != 0 && (record.uniqueID < 1 || record.uniqueID > kMaxUniqueID)) {
    traceFormat("uniqueID must be 1 to %d", kMaxUniqueID);
    return;
  }
  if (_extraCount >= kMaxExtraRecords) {
    traceMessage("Shadow list full");
    return;
  }
  float x = record.x, y = record.y;
  // Along the light only while it comes from above: a light near the horizon would throw the
  // shadow to infinity.
  if (_shadowMode == 1 && _light[2] < -0.01f) {
    float h = record.z - groundHeight(x, y);
    // An object on or just above the ground is given a height of 0.1, which keeps its shadow right
    // beneath it.
    if (h < 1.5f) h = 0.1f;
    // Follows the light down to the ground: with light (0.5, 0, -1) and height 100, x grows by 50.
    x -= _light[0] * h / _light[2];
    y -= _light[1] * h / _light[2];
  }
  DisplayRecord& shadow = _extra[static_cast<std::size_t>(_extraCount++)];
  shadow = DisplayRecord{};
  shadow.kind = BX_GO_POLYGON;
  shadow.root = 1;
  shadow.handle = main->shadow;
  shadow.x = x, shadow.y = y, shadow.z = groundHeight(x, y);
  shadow.uniqueID = record.uniqueID + kShadowIdOffset;
  shadow.parentUniqueID = record.parentUniqueID;
  shadow.children = record.children;
  // The heading alone, as the object faces.
  const bool angles = std::fabs(record.upX) < 0.005f && std::fabs(record.upY) < 0.005f && std::fabs(record.upZ) < 0.005f;
  // A near-zero up vector marks a record that holds angles, so its heading becomes a direction: 0
  // gives (0, 1). Otherwise pitch and heading already are the horizontal parts of the facing
  // vector.
  if (angles) {
    shadow.pitch = std::sin(record.heading), shadow.heading = std::cos(record.heading);
  } else {
    shadow.pitch = record.pitch, shadow.heading = record.heading;
  }
  shadow.roll = 0;
  // An object facing straight up or down has no horizontal part; it gets the direction (0, 1)
  // instead of a division by zero.
  const float len = std::sqrt(shadow.pitch * shadow.pitch + shadow.heading * shadow.heading);
  if (len < 1e-6f) shadow.pitch = 0, shadow.heading = 1;
  else shadow.pitch /= len, shadow.heading /= len;
  shadow.upX = 0, shadow.upY = 0, shadow.upZ = 1;
  float sx, sy, depth;
  const bool visible = projectWorldPoint(shadow.x, shadow.y, shadow.z, sx, sy, depth);
  shadow.screenX = pixel(sx);
  shadow.screenY = pixel(sy);
  shadow.depth = depth;
  shadow.visible = visible ? 1 : 0;
  if (visible && !addSorted(&shadow, depth)) traceMessage("Root display list clipped");
}

// Starts from empty tables on each call and returns the number of sorted entries. A null array or
// negative count is treated as empty. Root records are changed in place, while children are
// copied.
int DisplayList::build(int count, DisplayRecord* records, int childCount, const DisplayRecord* children,
                       int collectOccluders) {
  _sortedCount = _childCount = _occluderCount = _extraCount = 0;
  if (count < 0 || !records) count = 0;
  if (childCount < 0 || !children) childCount = 0;
  const DeviceState& s = deviceState();
  const bool shadows = s.settings.word(ObjectsLayerSettings::kShadows) != 0;
  int forced = 0;
  for (int i = 0; i < count; ++i) {
    DisplayRecord& r = records[i];
    if (!r.root) continue;
    ModelRecord* model = nullptr;
    if (r.kind == BX_GO_POLYGON) {
      model = Clumps::find(r.handle);
      if (!model) {
        traceMessage("BX_GO_POLYGON Root object corrupt");
        continue;
      }
    } else if (r.kind == BX_GO_ANIMATION && !Sprite::isAnimation(static_cast<Animation*>(r.handle))) {
      traceMessage("BX_GO_ANIMATION Root object corrupt");
      continue;
    }
    // These kinds also start an event. Chaff ends here and is never sorted itself; a flare goes on
    // to be projected and drawn as a record too.
    if (r.kind == BX_GO_CHAFF || (r.kind == BX_GO_FLARE && s.hardware)) {
      EffectEventDesc event;
      event.flags = r.kind == BX_GO_CHAFF ? 0x10004u : 0x8400u;
      event.x = r.x, event.y = r.y, event.z = r.z;
      event.duration = 10.0f;
      if (r.kind == BX_GO_CHAFF) event.speedFactor = 2.0f;
      if (_modules.event) _modules.event->start(event);
      if (r.kind == BX_GO_CHAFF) continue;
    }
    float sx = 0, sy = 0, depth = 0, size = 0;
    int screenSize = 0, sizes[3] = {0, 0, 0};
    bool inView;
    if (model) {
      // This first projection only supplies the depth for the size estimate; projectBox() then
      // sets the final position and depth.
      projectToScreen(r.x, r.y, r.z, sx, sy, depth);
      // Near the camera plane the depth is tiny or 0: the near plane bounds the division.
      const float d = std::max(std::fabs(depth), s.nearPlane);
      const float extents[3] = {model->extentX, model->extentY, model->extentZ};
      for (int k = 0; k < 3; ++k) {
        // An extent of 20 at depth 100 gives 600 * 20 * 0.7 / 100 = 84 pixels. The upper bound
        // keeps the conversion to int in range.
        const float pixels = std::min(600.0f * extents[k] * 0.7f / d, 1e9f);
        sizes[k] = static_cast<int>(pixels);
        screenSize = std::max(screenSize, sizes[k]);
        size = std::max(size, extents[k]);
      }
      inView = projectBox(r.x, r.y, r.z, float(screenSize), size, sx, sy, depth);
    } else {
      inView = projectWorldPoint(r.x, r.y, r.z, sx, sy, depth);
    }
    r.screenX = pixel(sx);
    r.screenY = pixel(sy);
    r.depth = depth;
    // On entry a non-zero visible asks for drawing even out of view. The field is then overwritten
    // with the result, so a record passed in again without a reset counts as forced.
    const bool force = r.visible != 0;
    forced += force ? 1 : 0;
    r.visible = inView || force ? 1 : 0;
    float key = depth;
    // Fixed far keys put the forced backdrop before everything with a smaller key, with unlit
    // models ahead of the others.
    if (model && force && size > kLargeModel) key = (model->flags & kModelUnlit) ? 60000.0f : 59000.0f;
    if (model && r.visible && collectOccluders) {
      const bool sky = (model->flags & (kModelUnlit | kModelLights)) && size > kLargeModel;
      const int width = std::max(sizes[0], sizes[1]), height = sizes[2];
      // Sky and objects that fill much of the screen are left out. The rectangle rises from the
      // projected point: width 80 and height 40 at (300, 200) give 260, 160, 340, 202.
      if (!sky && width < 500 && height < 400)
        addOccluder({r.screenX - width / 2, r.screenY - height, r.screenX + width / 2, r.screenY + 2, key, 1, r.x, r.y,
                     r.z, &r});
    }
    if (model) {
      ModelRecord* variant = nullptr;
      bool reduce = false;
      if (screenSize < s.lodLowThreshold) variant = model->lowModel, reduce = true;
      else if (screenSize < s.lodMediumThreshold) variant = model->mediumModel, reduce = true;
      // The model stays as it is when the variant is absent, but its sub-parts are dropped either
      // way. The mark -1 fails the test for 1 in draw(), which afterwards turns it back to 1.
      if (reduce) {
        if (variant) r.handle = variant;
        else traceMessage("decrease object's LOD - oli became NULL");
        if (r.children == 1) r.children = -1;
      }
    }
    if (r.visible) {
      if (_sortedCount >= kMaxRootEntries) {
        traceMessage("Root display list clipped");
        break;
      }
      addSorted(&r, key);
    }
    // Done even for an object out of view, since its shadow may be in view. Coming after the
    // reduction, it also copies the -1 mark, so a distant shadow loses its sub-parts as well.
    if (shadows && model) addShadow(r);
  }
  ScreenRect sun;
  // The sun is placed every frame; only the streamed terrain tests whether it is hidden.
  if (_modules.atmosphere && _modules.atmosphere->sunInView(sun) && collectOccluders)
    addOccluder({sun.left, sun.top, sun.right, sun.bottom, kSunOccluderKey, 1, 0, 0, 0, _modules.atmosphere});
  if (_modules.event) _modules.event->addVisibleItems(_sort.data(), _sortedCount, kMaxSortEntries);
  // The later loops index the table by this count, so it is held to the table's bounds after the
  // module has added its items.
  _sortedCount = std::clamp(_sortedCount, 0, kMaxSortEntries);
  traceFormat("DisplayList: in=%d drawn=%d  child_in=%d  force_render=%d ", count, _sortedCount, childCount, forced);

  // The sub-part records are the children; each is drawn once under its parent.
  for (int i = 0; i < childCount; ++i) {
    const DisplayRecord& c = children[i];
    if (c.kind != BX_GO_POLYGON) continue;
    if (!Clumps::find(c.handle)) {
      traceMessage("BX_GO_POLYGON Child object corrupt");
      continue;
    }
    if (_childCount >= kMaxChildRecords) {
      traceMessage("Child display list clipped");
      break;
    }
    // A copy, because drawing clears visible to mark a child as done and the caller's children are
    // const.
    DisplayRecord& copy = _children[static_cast<std::size_t>(_childCount++)];
    copy = c;
    copy.visible = 1;
  }
  if (shadows) {
    // The count is fixed before the loop because shadows are appended to the same array and must
    // not be given shadows themselves.
    const int real = _childCount;
    for (int i = 0; i < real; ++i) {
      const ModelRecord* model = Clumps::find(_children[static_cast<std::size_t>(i)].handle);
      if (!model || !model->shadow) continue;
      if (_childCount >= kMaxChildRecords) {
        traceMessage("Child display list clipped");
        break;
      }
      DisplayRecord& copy = _children[static_cast<std::size_t>(_childCount++)];
      copy = _children[static_cast<std::size_t>(i)];
      copy.uniqueID += kShadowIdOffset;
      // Shifting both ids by the same offset ties the copy to the parent's shadow: a part of
      // object 7 becomes a part of 7 + kShadowIdOffset, the id set in addShadow().
      copy.parentUniqueID += kShadowIdOffset;
      copy.z = 0;
      copy.handle = model->shadow;
      copy.visible = 1;
      const bool angles = std::fabs(copy.upX) < 0.005f && std::fabs(copy.upY) < 0.005f && std::fabs(copy.upZ) < 0.005f;
      if (angles) copy.pitch = copy.roll = 0;
    }
  }
  sortFarToNear(_sort.data(), _sortedCount);
  return _sortedCount;
}

// With no occluders at all the sun is drawn. Otherwise its own entry must still have state 1, and
// no entry for it means no sun. The order matters: sky first, then the sun, then clouds over both.
void DisplayList::drawSky(int drawSky, int drawClouds) {
  Atmosphere* atmosphere = _modules.atmosphere;
  if (!atmosphere) return;
  if (drawSky) atmosphere->drawSky();
  bool sunSeen = _occluderCount == 0;
  for (int i = 0; i < _occluderCount; ++i)
    if (_occluders[static_cast<std::size_t>(i)].entry == atmosphere) sunSeen = _occluders[static_cast<std::size_t>(i)].state == 1;
  if (sunSeen) atmosphere->drawSun();
  if (drawClouds) atmosphere->drawClouds(atmosphere->aboveClouds(objectCamera().z));
}

int DisplayList::draw(DisplayListRender* render) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  for (int i = 0; i < _occluderCount; ++i) {
    Occluder& o = _occluders[static_cast<std::size_t>(i)];
    // Carries the occluder state into the records before drawing. The sun's entry points to the
    // atmosphere, not to a DisplayRecord, and must be kept away from this cast.
    if (o.entry && o.entry != _modules.atmosphere) static_cast<DisplayRecord*>(o.entry)->visible = o.state == 1 ? 1 : 0;
  }
  for (int i = 0; i < _sortedCount; ++i) {
    DisplayRecord& r = *_sort[static_cast<std::size_t>(i)].record;
    switch (r.kind) {
      case BX_GO_POLYGON: {
        ModelRecord* model = Clumps::find(r.handle);
        if (model && r.visible) {
          const kov::platform::device3d::Matrix4 world = Clumps::worldMatrix(r, true);
          s.world = world;
          s.device->setTransform(kov::platform::device3d::TransformKind::World, world);
          Clumps::drawModel(*model);
          if (r.children == 1 && render) render->drawChildren(r, world, _children.data(), _childCount, 1);
          // Engine and gun points are read from the main model even when a reduced variant was
          // drawn.
          const ModelRecord& main = model->mainModel ? *model->mainModel : *model;
          if (main.engineCount) {
            if (r.rightAfterburner)
              renderAfterBurn(r.rightAfterburner, main.rightEngine[0], main.rightEngine[1], main.rightEngine[2],
                              main.engineSpacing, main.scale);
            if (r.leftAfterburner)
              renderAfterBurn(r.leftAfterburner, main.leftEngine[0], main.leftEngine[1], main.leftEngine[2],
                              main.engineSpacing, main.scale);
          }
          if (r.gunFiring) Gun::drawFire(main.gunPoint[0], main.gunPoint[1], main.gunPoint[2], main.scale);
        }
        // Undoes the changes of build(), for invisible objects too, so the caller gets its main
        // model and child mark back.
        if (r.children == -1) r.children = 1;
        if (model && model->mainModel) r.handle = model->mainModel;
        break;
      }
      case BX_GO_ANIMATION: {
        auto* animation = static_cast<Animation*>(r.handle);
        if (r.visible && Sprite::isAnimation(animation)) {
          const int frames = std::max(1, Sprite::frameCount(animation));
          // Wraps negative frame numbers as well: -1 with 8 frames gives 7.
          const int frame = ((r.frame % frames) + frames) % frames;
          Sprite::drawScreenSprite(animation, float(r.screenX), float(r.screenY), r.depth, animation->size, 200, frame);
        }
        break;
      }
      case BX_GO_EFFECT:
        if (_modules.event) _modules.event->drawItem(r);
        break;
      case BX_GO_BULLET: drawBullet(r); break;
      case BX_GO_FLARE: drawFlare(r); break;
      default: break;
    }
  }
  // Trails are drawn after the opaque objects (they write no depth), aged first so that a
  // head flare shows only in frames in which its trail grew.
  if (_modules.trails) {
    _modules.trails->tick();
    _modules.trails->addTrailsToDisplayList();
  }
  if (_modules.event) _modules.event->closingPass();
  if (_modules.atmosphere) {
    _modules.atmosphere->inCloudHaze();
    _modules.atmosphere->closingPass();
  }
  return 1;
}

// Scans the whole array for children of this parent and recurses for their own parts. Clearing
// visible before the recursion keeps each child to one drawing and also ends a cycle of ids. The
// array is used up by this, so build() must refill it before the next frame.
int DisplayListRender::drawChildren(const DisplayRecord& parent, const kov::platform::device3d::Matrix4& parentWorld, DisplayRecord* children,
                                    int childCount, int level) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  bool found = false;
  for (int i = 0; i < childCount; ++i) {
    DisplayRecord& c = children[i];
    if (!c.visible || c.parentUniqueID != parent.uniqueID) continue;
    found = true;
    c.visible = 0;  // drawn once
    const ModelRecord* model = Clumps::find(c.handle);
    if (!model) continue;
    // With row vectors the child's own matrix comes first and the parent's second.
    const kov::platform::device3d::Matrix4 world = Clumps::worldMatrix(c, false) * parentWorld;
    s.world = world;
    s.device->setTransform(kov::platform::device3d::TransformKind::World, world);
    Clumps::drawModel(*model);
    if (c.children == 1) {
      if (level >= kMaxHierarchyLevel)
        traceFormat("Can't draw hierarchy beyond level %d", kMaxHierarchyLevel);
      else
        drawChildren(c, world, children, childCount, level + 1);
    }
    // Restores the parent's matrix for the next sibling and for the afterburner and gun fire that
    // draw() adds after the children.
    s.world = parentWorld;
    s.device->setTransform(kov::platform::device3d::TransformKind::World, parentWorld);
  }
  if (!found && level == 2) traceFormat("Child not found for ParentUniqueID %d", parent.uniqueID);
  return 1;
}
