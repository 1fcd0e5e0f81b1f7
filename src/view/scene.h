// The Scene: the simulation's library of 3D objects and the holder of the per-view drawing
// state. It loads mesh models, frame models with movable sub-parts and animated sprites
// through the terrain facade and keeps them by id (mission objects and built-in objects),
// keeps the sub-part node-name table that frame models are searched for, and holds for
// each of the two terrain views a viewport record and a view block that the flight window
// fills every frame. It also turns a camera's zoom into the view's field of view and keeps
// the program-wide camera-change stamp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "entity/graphic_object.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "objects/layer/clumps.h"
#include "objects/layer/display_record.h"

class BoundingSphereSet;
class ViewBlock;

// One terrain view's camera record of the frame.
struct ViewportRecord {
  SixDegFreedom pose;
  // While entities are added to a draw set: the pose of the entity being added.
  SixDegFreedom secondPose;
  SimTime time = 0.0;
  ViewBlock* drawingBlock = nullptr;  // view 0 only: the first view block
  float fieldOfView = 0.0f;           // radians
  float viewParameter = 10.0f;
  std::int32_t enabled = 1;
  std::int32_t width = 640;
  std::int32_t height = 480;
  // From the camera to the entity being added (written by the per-view selection).
  float distance = 0.0f;
  std::int32_t changed = 0;
  std::int32_t stamp = 0;

  // changed tells whether the stamp differs from the one given before.
  void setStamp(std::int32_t newStamp) {
    changed = newStamp != stamp ? 1 : 0;
    stamp = newStamp;
  }
};

// The drawing's copy of a viewport record.
struct DrawingParams {
  SixDegFreedom cameraPose;
  SixDegFreedom secondPose;
  SimTime time = 0.0;
  float fieldOfView = 0.0f;
  float viewParameter = 0.0f;
  std::int32_t enabled = 1;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t changed = 0;

  void setCamera(const ViewportRecord& record);
};

// One view's two lists of draw records (roots and the sub-part records under them), a
// yaw offset and the drawing parameters.
class ViewBlock {
 public:
  static constexpr int kRecords = 300;

  ViewBlock();

  std::array<DisplayRecord, kRecords> listA{};
  std::int32_t countA = 0;
  std::array<DisplayRecord, kRecords> listB{};
  std::int32_t countB = 0;
  float yawOffset = 0.0f;
  DrawingParams params;
};

// Per view: the view block, the viewport record and the camera record (none yet).
struct DrawSet {
  ViewBlock* block = nullptr;
  ViewportRecord* viewport = nullptr;
  const void* camera = nullptr;
};

// Sub-part id to node name.
class NodeNameMap {
 public:
  virtual ~NodeNameMap() = default;
  virtual void set(std::int32_t id, const std::string& name) { _names[id] = name; }
  virtual void remove(std::int32_t id) { _names.erase(id); }
  // Copies the name into the one shared result and tells whether the id is known.
  virtual bool lookup(std::int32_t id);
  virtual int count() const { return static_cast<int>(_names.size()); }
  virtual bool empty() const { return _names.empty(); }
  virtual void removeAll() { _names.clear(); }
  // The name found by the last successful lookup.
  const std::string& result() const { return _result; }

 private:
  std::unordered_map<std::int32_t, std::string> _names;
  std::string _result;
};

// Mesh and frame models loaded by the Scene. A model taken from the default object after
// a failed load is only borrowed, and never released by this object.
class SceneModelObject : public AircraftGraphicObject {
 public:
  SceneModelObject(ModelHandle handle, std::int32_t id, const SubpartEntry* table, bool ownsModel);
  ~SceneModelObject() override;
  // Forgets the burned copies, then marks the object large when its model is 100 m or
  // more in x or y.
  void clearLinks() override;
  bool large() const { return _large != 0; }
  bool ownsModel() const { return _ownsModel; }

 private:
  std::int32_t _large = 0;
  bool _ownsModel;
};

// Animated sprites (".BMP", ".PAL") loaded by the Scene.
class SceneSpriteObject : public AircraftGraphicObject {
 public:
  SceneSpriteObject(AnimationHandle handle, std::int32_t id);
};

// Objects by id; one object may stand under several ids and is owned once.
class SceneObjectMap {
 public:
  SceneObjectMap() = default;
  SceneObjectMap(const SceneObjectMap&) = delete;
  SceneObjectMap& operator=(const SceneObjectMap&) = delete;
  ~SceneObjectMap() { removeAll(); }

  // Registers the object under id (an object already under id is replaced and, when it
  // stands under no other id, deleted).
  AircraftGraphicObject* add(int id, std::unique_ptr<AircraftGraphicObject> object);
  // Registers an object of this map under one more id.
  void alias(int id, AircraftGraphicObject* object);
  AircraftGraphicObject* find(int id) const;
  // Repeatedly takes the object of the smallest id, erases every id it stands under and
  // deletes it once.
  void removeAll();
  std::size_t size() const { return _byId.size(); }
  bool empty() const { return _byId.empty(); }
  const std::map<int, AircraftGraphicObject*>& entries() const { return _byId; }

 private:
  void put(int id, AircraftGraphicObject* object);
  void release(AircraftGraphicObject* object);

  std::map<int, AircraftGraphicObject*> _byId;
  std::vector<std::unique_ptr<AircraftGraphicObject>> _owned;
};

class Scene {
 public:
  static constexpr int kViews = 2;
  static constexpr float kDefaultFieldOfViewDegrees = 50.0f;
  static constexpr int kDetailObjectId = 30013;

  // Stores itself in the program pointer.
  Scene();
  // Removes the mission objects; the built-in objects go with unloadBuiltInObjects.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Zoom clamped to [0.5, 10]; the view's field of view becomes 50 / zoom degrees.
  void setZoom(float zoom, int view);
  // The camera-change stamp runs through 0..257.
  void bumpCameraStamp();
  DrawingParams& getDrawingParams(int view);
  ViewportRecord& viewport(int view);
  ViewBlock& viewBlock(int view);
  DrawSet& drawSet(int view);

  // Loads one object from a file of the 3D objects folder (back slashes between folders)
  // and registers it under id in the map (null: the mission objects). Returns it.
  AircraftGraphicObject* loadObject(const char* file, const char* name, int id, int tag, float scale, int flag,
                                    SceneObjectMap* map = nullptr);
  // The mission object of id, else the built-in object, else null.
  AircraftGraphicObject* findObject(int id) const;
  void removeAllObjects() { _missionObjects.removeAll(); }
  // Loads the default object, the pilot, the rocket box and the effect animations, when
  // the terrain facade exists.
  void loadBuiltInObjects();
  void unloadBuiltInObjects();
  void resetMissionState() { _missionWord = 0; }
  // The rocket box's detail word and the program-wide object detail.
  void setObjectDetail(int value);

  float fieldOfViewRadians(int view) const;
  bool wideView() const { return _wideView != 0; }
  // Whether the built-in objects were asked for since the last unload.
  bool builtInLoaded() const { return _builtInRequested; }
  float backCockpitDistance() const { return _backCockpitDistance; }
  std::int32_t missionWord() const { return _missionWord; }
  SceneObjectMap& missionObjects() { return _missionObjects; }
  SceneObjectMap& builtInObjects() { return _builtInObjects; }
  NodeNameMap& nodeNames() { return _nodeNames; }
  // The 143 sub-part entries, indexed by sub-part id.
  const SubpartEntry* subpartTable() const { return _subpartTable.get(); }
  const BoundingSphereSet* boundingSet(int i) const;

 private:
  void buildSubpartTable();
  void loadBuiltInAnimations(BrixAPI& terrain);

  float _backCockpitDistance = 20.0f;
  SceneObjectMap _missionObjects;
  SceneObjectMap _builtInObjects;
  NodeNameMap _nodeNames;
  std::int32_t _wideView = 0;
  std::array<std::unique_ptr<BoundingSphereSet>, 3> _boundingSets;
  std::int32_t _missionWord = 0;
  std::unique_ptr<std::array<ViewportRecord, kViews>> _viewports;
  std::unique_ptr<std::array<ViewBlock, kViews>> _viewBlocks;
  std::unique_ptr<SubpartEntry[]> _subpartTable;
  std::unique_ptr<std::array<DrawSet, kViews>> _drawSets;
  bool _builtInRequested = false;
};

inline Scene* scenePtr = nullptr;
// The one Scene, or null.
inline Scene* getScene() { return scenePtr; }
// Bumped on every camera change; each view compares it with the value it last saw.
inline std::int32_t cameraChangeStamp = 0;
// The pose the flight window overwrites with the player aircraft's pose every frame.
inline SixDegFreedom scenePlayerPose;
// The object detail the draw lists read (Scene::setObjectDetail).
inline std::int32_t sceneObjectDetail = 0;

// The part of path up to and including its last back slash (false when it has none,
// leaving out empty), and the part after it (the whole path without one).
bool directoryOf(const std::string& path, std::string* out);
std::string fileNameOf(const std::string& path);
