// The per-frame list of objects the object layer draws. build projects every root record of
// the frame with the object camera, chooses its level of detail, adds shadows, effect items
// and trails, collects screen rectangles the terrain renderer tests for occlusion and sorts
// everything far to near; draw then draws it, models with their sub-part hierarchies up to
// six levels deep (DisplayListRender). Everything lives in fixed arrays: nothing is
// allocated per frame, and whatever would pass an array is refused with a diagnostic.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "objects/layer/display_record.h"
#include "objects/layer/display_sort.h"
#include "objects/layer/init_device.h"
#include "platform/device3d/types.h"

class Clumps;
class Sprite;
class Event;
class Trails;
class AfterBurner;
class Gun;
class Atmosphere;

// An object's screen rectangle and depth key; the terrain renderer writes its state (1
// visible, 0 hidden behind the terrain) and tests it from the entry's world position.
struct Occluder {
  int left = 0, top = 0, right = 0, bottom = 0;
  float key = 0;
  int state = 1;
  float x = 0, y = 0, z = 0;  // the entry's world position
  void* entry = nullptr;      // the display record, or the atmosphere for the sun
};

using HeightCallback = float (*)(float x, float y);

inline constexpr int kMaxRootEntries = 2046;
inline constexpr int kMaxOccluders = 300;
inline constexpr int kMaxExtraRecords = 2048;
inline constexpr int kMaxChildRecords = 2048;
inline constexpr int kMaxHierarchyLevel = 6;
inline constexpr int kMaxUniqueID = 32767;
inline constexpr int kShadowIdOffset = 32768;
inline constexpr float kSunOccluderKey = 60000.0f;

struct DisplayListModules {
  Event* event = nullptr;
  Trails* trails = nullptr;
  AfterBurner* afterBurner = nullptr;
  Gun* gun = nullptr;
  Atmosphere* atmosphere = nullptr;
};

class DisplayListRender : public InitDevice {
 public:
  DisplayListRender() : InitDevice(0) {}
  // Draws the still-marked child records of the parent under its world matrix; level 1 is
  // the root's children.
  int drawChildren(const DisplayRecord& parent, const kov::platform::device3d::Matrix4& parentWorld,
                   DisplayRecord* children, int childCount, int level);
};

class DisplayList : public InitDevice {
 public:
  explicit DisplayList(const DisplayListModules& modules);
  ~DisplayList() override;

  // The frame's list from count root records and childCount sub-part records (whose
  // ParentUniqueID names the record they hang under). The layer writes the screen point,
  // depth and visible flag back into the records. Returns the number of sorted entries.
  int build(int count, DisplayRecord* records, int childCount, const DisplayRecord* children, int collectOccluders);
  int draw(DisplayListRender* render);
  void drawSky(int drawSky, int drawClouds);
  void setLight(float x, float y, float z);

  Occluder* occluders(int& count) {
    count = _occluderCount;
    return _occluders.data();
  }
  int sortedCount() const { return _sortedCount; }
  const SortEntry& sorted(int i) const { return _sort[static_cast<std::size_t>(i)]; }
  int childCount() const { return _childCount; }
  const DisplayRecord& child(int i) const { return _children[static_cast<std::size_t>(i)]; }
  int extraCount() const { return _extraCount; }
  void setShadowPlacement(int mode) { _shadowMode = mode; }

  static void setHeightCallback(HeightCallback callback);
  static HeightCallback heightCallback();

 private:
  void addShadow(const DisplayRecord& record);
  bool addSorted(DisplayRecord* record, float key);
  bool addOccluder(const Occluder& occluder);

  DisplayListModules _modules;
  int _sortedCount = 0;
  int _childCount = 0;
  float _light[3] = {0, 0, -1.0f};
  int _shadowMode = 1;
  std::array<SortEntry, kMaxSortEntries> _sort{};
  std::array<DisplayRecord, kMaxChildRecords> _children{};
  int _occluderCount = 0;
  std::array<Occluder, kMaxOccluders> _occluders{};
  int _extraCount = 0;
  std::array<DisplayRecord, kMaxExtraRecords> _extra{};
};

// Sorts the entries by key, largest first: an in-place quicksort with the middle element as
// pivot and an explicit stack.
void sortFarToNear(SortEntry* entries, int count);
