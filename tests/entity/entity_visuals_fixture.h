// A terrain facade for the graphic-object and Scene tests: an engine that records what the
// object layer is asked (loads, burned copies, removals, associations) and answers with
// handles of its own, installed as the program's facade for as long as it lives; and a
// graphic-object library that tests fill by hand.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "entity/graphic_object.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

class RecordingObjectEngine final : public NullTerrainEngine {
 public:
  // A handle the object layer would have made.
  ModelHandle newHandle() {
    _handles.push_back(std::make_unique<int>(static_cast<int>(_handles.size())));
    return _handles.back().get();
  }

  ModelHandle LoadObject(const char* folder, const char* file, const char*, int, int, float scale, int, int) override {
    record("LoadObject", folder, file, scale);
    return failing.count(file ? file : "") ? nullptr : newHandle();
  }
  ModelHandle LoadFrameObject(const char* folder, const char* file, const char*, int, int count, void* table,
                              float scale, int, int) override {
    record("LoadFrameObject", folder, file, scale);
    frameCounts.push_back(count);
    if (failing.count(file ? file : "")) return nullptr;
    if (fillFrame) fillFrame(static_cast<SubpartEntry*>(table) - 1, *this);
    return newHandle();
  }
  AnimationHandle LoadAnimation(const char* folder, const char* file, int id, float size, int frames, int) override {
    record("LoadAnimation", folder, file, size);
    animationCalls.push_back({id, frames});
    return failing.count(file ? file : "") ? nullptr : newHandle();
  }
  int AssociateAnimation(AnimationHandle, int slot, float duration, float scale) override {
    char text[96];
    std::snprintf(text, sizeof text, "Associate %d %g %g", slot, duration, scale);
    calls.push_back(text);
    return 1;
  }
  ModelHandle CreateBurnedCopy(ModelHandle, float fraction) override {
    burnedFactors.push_back(fraction);
    return failBurnedCopies ? nullptr : newHandle();
  }
  int RemoveObject(int kind, void* handle) override {
    removed.push_back({kind, handle});
    return 1;
  }
  int GetObjectDimensions(ModelHandle object, float* dx, float* dy, float* dz) override {
    const auto it = dimensions.find(object);
    if (it == dimensions.end()) return 0;
    *dx = it->second[0], *dy = it->second[1], *dz = it->second[2];
    return 1;
  }
  // How often the handle was removed with the kind.
  int removals(int kind, const void* handle) const {
    int n = 0;
    for (const auto& [k, h] : removed) n += k == kind && h == handle;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<int, int>> animationCalls;  // id, frames
  std::vector<int> frameCounts;
  std::vector<float> burnedFactors;
  std::vector<std::pair<int, const void*>> removed;
  std::map<const void*, std::array<float, 3>> dimensions;
  std::set<std::string> failing;
  bool failBurnedCopies = false;
  // Fills the Scene's table (entry 0 first) as a frame load would.
  std::function<void(SubpartEntry* table, RecordingObjectEngine& engine)> fillFrame;

 private:
  void record(const char* what, const char* folder, const char* file, float scale) {
    char text[256];
    std::snprintf(text, sizeof text, "%s %s|%s %g", what, folder ? folder : "-", file ? file : "-", scale);
    calls.push_back(text);
  }
  std::vector<std::unique_ptr<int>> _handles;
};

// The recording engine as the program's terrain facade.
class GraphicsTerrainScope {
 public:
  GraphicsTerrainScope() {
    auto engine = std::make_unique<RecordingObjectEngine>();
    _engine = engine.get();
    _api.replaceEngine(std::move(engine));
    setMotionTerrain(&_api);
  }
  ~GraphicsTerrainScope() { setMotionTerrain(nullptr); }
  GraphicsTerrainScope(const GraphicsTerrainScope&) = delete;
  GraphicsTerrainScope& operator=(const GraphicsTerrainScope&) = delete;

  RecordingObjectEngine& engine() { return *_engine; }
  BrixAPI& api() { return _api; }

 private:
  BrixAPI _api;
  RecordingObjectEngine* _engine = nullptr;
};

// Graphic objects by id, installed as the library the visuals look objects up in.
class TestObjectLibrary final : public GraphicObjectLibrary {
 public:
  TestObjectLibrary() : _scope(this) {}
  AircraftGraphicObject* findObject(int id) override {
    const auto it = _objects.find(id);
    return it != _objects.end() ? it->second : nullptr;
  }
  AircraftGraphicObject* add(int id, std::unique_ptr<AircraftGraphicObject> object) {
    _owned.push_back(std::move(object));
    return _objects[id] = _owned.back().get();
  }
  void alias(int id, AircraftGraphicObject* object) { _objects[id] = object; }

 private:
  UpLink<GraphicObjectLibrary>::Scope _scope;
  std::map<int, AircraftGraphicObject*> _objects;
  std::vector<std::unique_ptr<AircraftGraphicObject>> _owned;
};
