// Graphic objects: what the drawing knows of one model of the 3D object layer. The Scene
// builds one per loaded model and keeps it by id; entity visuals point to those shared
// objects. A model object also carries its sub-parts (rotors, gear, smoke points), the
// axis and station-point table, the pylon offset, the contrail points, the handles of the
// sub-part models attached to it and its two burned copies.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "objects/layer/clumps.h"
#include "terrain/terrain_engine.h"

class BrixAPI;
class CEntity;
class EntityId;
struct DisplayRecord;

// The program's terrain facade, through which graphic objects and the Scene reach the 3D
// object layer (the one the motions use); null while there is none.
BrixAPI* graphicsTerrain();

// Graphic object kinds.
struct GraphicKind {
  static constexpr std::int32_t kNone = 0;
  static constexpr std::int32_t kPolygon = 1;
  static constexpr std::int32_t kAnimation = 2;
  static constexpr std::int32_t kEmpty = 4;
  static constexpr std::int32_t kFlare = 5;
  static constexpr std::int32_t kChaff = 6;
  // An object whose animation flag is forced on when it has frames.
  static constexpr std::int32_t kSprite = 7;
};

// The sub-part ids of the Scene's node table that the graphic objects read.
struct SubpartId {
  static constexpr int kTableSize = 143;
  static constexpr int kFirstAxisPart = 1;
  static constexpr int kLastAxisPart = 39;
  static constexpr int kFirstStation = 41;  // StationA; through StationFla (52)
  static constexpr int kLastStation = 52;
  static constexpr int kStationGun = 50;
  static constexpr int kPilon = 53;
  static constexpr int kCamera = 54;
  static constexpr int kEndWingL = 55;
  static constexpr int kEndWingR = 56;
  static constexpr int kHeight = 57;
  static constexpr int kEngineL = 58;  // the smoke-trail points
  static constexpr int kEngineR = 59;
  static constexpr int kAttachedCount = 63;     // entries 0..62
  static constexpr int kFirstAxisMarker = 64;   // n + 63
  static constexpr int kSecondAxisMarker = 104; // n + 103
};

// The Scene ids of the built-in objects: the default object and the two aliases the
// visuals start with.
struct BuiltInObjectId {
  static constexpr int kDefaultObject = 30002;
  static constexpr int kDefaultBurned1 = 30003;
  static constexpr int kDefaultBurned2 = 30004;
};

// The axis and point table: slots 1..39 the sub-parts' axes, 40..51 the station points.
inline constexpr int kAxisTableSize = 53;
inline constexpr int kFirstStationSlot = 40;

class GraphicObject {
 public:
  GraphicObject() = default;
  GraphicObject(std::int32_t kind, std::int32_t objectId, ModelHandle handle, std::int32_t frameCount, float nearDistance,
                float farDistance);
  virtual ~GraphicObject() = default;
  GraphicObject(const GraphicObject&) = delete;
  GraphicObject& operator=(const GraphicObject&) = delete;

  // True for nearDistance <= distance < farDistance.
  virtual bool inRange(float distance) const { return distance >= _nearDistance && distance < _farDistance; }

  float nearDistance() const { return _nearDistance; }
  float farDistance() const { return _farDistance; }
  std::int32_t kind() const { return _kind; }
  std::int32_t objectId() const { return _objectId; }
  std::int32_t flag() const { return _flag; }
  void setFlag(std::int32_t flag) { _flag = flag; }
  ModelHandle modelHandle() const { return _modelHandle; }
  std::int32_t frameCount() const { return _frameCount; }
  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }
  // Objects loaded from a file whose name holds "_bc".
  bool marked() const { return _marked != 0; }
  void setMarked(std::int32_t marked) { _marked = marked; }

 protected:
  float _nearDistance = -1.0f;
  float _farDistance = FLT_MAX;
  std::int32_t _kind = GraphicKind::kNone;
  std::int32_t _objectId = 0;
  std::int32_t _flag = 0;
  ModelHandle _modelHandle = nullptr;
  std::int32_t _frameCount = 0;
  std::string _name = "Unknown";
  std::int32_t _marked = 0;
};

// One movable part of a model object: a sub-part model placed at an offset.
class SubpartGraphicObject : public GraphicObject {
 public:
  SubpartGraphicObject(const GraphicObject& parent, int partIndex, ModelHandle partModel);

  int partId() const { return _partId; }
  const Vector3& offset() const { return _offset; }
  std::int32_t nodeId() const { return _nodeReference; }
  void place(const Vector3& offset, std::int32_t nodeReference) {
    _offset = offset;
    _nodeReference = nodeReference;
  }

 private:
  int _partId;
  Vector3 _offset;
  std::int32_t _nodeReference = 1;
};

class AircraftGraphicObject : public GraphicObject {
 public:
  // Index of the burned copies: 0 made with factor 0.5, 1 with factor 0.25.
  static constexpr int kHalfBurned = 0;
  static constexpr int kQuarterBurned = 1;

  // An empty object of the kind: no model, distance band -1 to FLT_MAX, "Unknown".
  explicit AircraftGraphicObject(std::int32_t kind = GraphicKind::kNone);
  // An object of a model; the table (the Scene's 143 sub-part entries, or null) gives
  // its sub-parts, attachments, station points, contrails, size and pylon.
  AircraftGraphicObject(ModelHandle handle, std::int32_t kind, std::int32_t objectId, std::int32_t frameCount,
                        const SubpartEntry* table, float nearDistance = -1.0f, float farDistance = FLT_MAX);
  // Removes the attached models and the burned copies from the object layer.
  ~AircraftGraphicObject() override;

  static std::unique_ptr<AircraftGraphicObject> constructEmpty(std::int32_t kind) {
    return std::make_unique<AircraftGraphicObject>(kind);
  }

  // Forgets the burned copies (removing those it made).
  virtual void clearLinks();

  // The burned copy of the index (made on first use); the object itself when it shares
  // the default object's model; null when no copy can be made.
  AircraftGraphicObject* makeLinked(int index, float factor);
  AircraftGraphicObject* link(int index) const { return index == 0 || index == 1 ? _links[index] : nullptr; }

  void addSubpart(std::unique_ptr<SubpartGraphicObject> part, const Vector3& offset, std::int32_t nodeReference);
  // For an entity with a cockpit: one record per shown store of its weapon stations 0..8,
  // appended to list (count records held, capacity at most), each at its mount position
  // under the parent record, which is marked as having children. Returns the records
  // that did not fit.
  static int addPylonModels(const CEntity& entity, std::int32_t word, DisplayRecord* list, std::int32_t& count,
                            int capacity, DisplayRecord& parent);
  const std::vector<std::unique_ptr<SubpartGraphicObject>>& subparts() const { return _subparts; }
  // The sub-part of that part index, or null.
  const SubpartGraphicObject* findSubpart(int partIndex) const;

  const Vector3& axis(int slot) const;
  // Station n (0 StationA .. 8 StationI, 9 gun, 10 chaff, 11 flare) in the model's frame.
  const Vector3& stationPoint(int station) const { return axis(kFirstStationSlot + station); }
  const Vector3& pylonOffset() const { return _pylonOffset; }
  bool hasContrails() const { return _contrailFlag != 0; }
  const Vector3& contrailPoint(int i) const { return _contrail[i == 0 ? 0 : 1]; }
  float modelSize() const { return _modelSize; }
  ModelHandle attached(int i) const { return i >= 0 && i < SubpartId::kAttachedCount ? _attached[static_cast<std::size_t>(i)] : nullptr; }
  const GraphicObject* mainModel() const { return _mainModel; }
  void setMainModel(const GraphicObject* model) { _mainModel = model; }
  std::int32_t detail() const { return _detail; }
  void setDetail(std::int32_t detail) { _detail = detail; }

 private:
  void setUpPylon();
  void buildAttachments(const SubpartEntry* table);

  std::array<Vector3, kAxisTableSize> _axes{};
  Vector3 _pylonOffset;
  std::array<Vector3, 2> _contrail{};
  std::int32_t _contrailFlag = 0;
  std::vector<std::unique_ptr<SubpartGraphicObject>> _subparts;
  std::array<AircraftGraphicObject*, 2> _links{};
  const GraphicObject* _mainModel = nullptr;
  std::int32_t _detail = 1;
  float _modelSize = 0.0f;
  std::array<ModelHandle, SubpartId::kAttachedCount> _attached{};
};

// An animation object (effects, trails): kind 2; the release flag makes its destructor
// remove the animation from the object layer.
class LinkedGraphicObject : public AircraftGraphicObject {
 public:
  LinkedGraphicObject(AnimationHandle handle, std::int32_t mode, std::int32_t objectId, std::int32_t frameCount,
                      float nearDistance, float farDistance, std::int32_t release);
  ~LinkedGraphicObject() override;

  std::int32_t mode() const { return _mode; }
  bool modeIsOne() const { return _modeIsOne != 0; }
  bool releases() const { return _release != 0; }

 private:
  std::int32_t _mode;
  std::int32_t _modeIsOne;
  std::int32_t _release;
};

// One weapon station as its pylon shows it: the model of the stores it holds, how many of
// them are shown and where each sits in the aircraft model's frame.
struct WeaponStation {
  static constexpr int kMounts = 4;
  const GraphicObject* model = nullptr;
  int shown = 0;
  std::array<Vector3, kMounts> mounts{};
  int displayCount() const { return model && model->modelHandle() ? std::clamp(shown, 0, kMounts) : 0; }
};

// The weapon stations of an aircraft's cockpit, as the drawing and the weapon camera read
// them; the stations live above this layer, so the world installs it
// (UpLink<WeaponStations>). Without it no aircraft has stations.
class WeaponStations {
 public:
  static constexpr int kPylons = 9;
  virtual ~WeaponStations() = default;
  // Pylon station index 0..8 of the aircraft; false when it has none there.
  virtual bool station(const CEntity& aircraft, int index, WeaponStation* out) = 0;
  // The launch position (the aircraft model's frame) and the station index of the station
  // that holds the weapon; false when no station of the launcher holds it.
  virtual bool stationOfWeapon(const CEntity& launcher, const EntityId& weapon, Vector3* position, int* index) = 0;
};

// The program's default graphic object (resource 30002), remembered by the Scene; null
// while none is loaded.
void setDefaultGraphicObject(AircraftGraphicObject* object);
AircraftGraphicObject* defaultGraphicObject();
// The record of an empty object, answered for invalid slot queries and placed by a zero
// Scene id; and the one the visuals start with in display slot 4.
AircraftGraphicObject& unknownGraphicObject();
AircraftGraphicObject& extraGraphicObject();

// Where graphic objects are found by id (the Scene's object library: first its mission
// objects, then its built-in ones). Installed by the world layer; nothing is found
// while none is installed.
class GraphicObjectLibrary {
 public:
  virtual ~GraphicObjectLibrary() = default;
  virtual AircraftGraphicObject* findObject(int id) = 0;
};
AircraftGraphicObject* findGraphicObject(int id);
