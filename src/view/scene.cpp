/*
 * Turns file names into graphic objects that are found by id, and keeps the camera and drawing
 * records of both views. A load goes from loadObject, which picks the terrain call by file
 * extension, into a wrapper object and then into a SceneObjectMap that owns it; lookups try the
 * mission map before the built-in one. Frame models share one sub-part table, which the Scene
 * constructor fills before a load can use it. The default object has to be loaded ahead of the
 * other built-ins, because a failed model load borrows its model and the model destructors compare
 * their handle with it.
 */
#include "view/scene.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "entity/bounding_sphere_set.h"
#include "kernel/settings.h"
#include "platform/kov_assert.h"
#include "platform/notice.h"
#include "platform/trace.h"
#include "terrain/brix_api.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr float kZoomedViewParameter = 0.46875f;
constexpr float kWideZoom = 0.51f;
constexpr int kStampWrap = 256;
constexpr int kNoModelTag = 2;
constexpr float kObjectNear = 1.0f;
constexpr float kObjectFar = 5000.0f;
constexpr float kLargeModel = 100.0f;
constexpr int kFrameSubparts = 142;

// The product is computed in double and narrowed once at the end; 50 degrees gives about 0.8727.
float fieldOfViewFor(float degrees) { return static_cast<float>(degrees * kDegreesToRadians); }

// The named sub-parts of frame models (ids 1..39 movable parts, 41..59 points).
struct NamedPart {
  std::int32_t id;
  const char* name;
};
constexpr NamedPart kNamedParts[] = {
    {1, "x3ds_AilerL"},      {2, "x3ds_AilerR"},      {3, "x3ds_CanarL"},     {4, "x3ds_CanarR"},
    {5, "x3ds_RuddeL"},      {6, "x3ds_Rudde"},       {7, "x3ds_FlapL"},      {8, "x3ds_FlapR"},
    {9, "x3ds_SpdbrU"},      {10, "x3ds_SpdbrD"},     {11, "x3ds_ElevaL"},    {12, "x3ds_ElevaR"},
    {13, "x3ds_ElevoL"},     {14, "x3ds_ElevoR"},     {15, "x3ds_LdgL"},      {16, "x3ds_LdgR"},
    {17, "x3ds_LdgF"},       {18, "x3ds_LdgDr"},      {19, "x3ds_Hook"},      {20, "x3ds_pilot"},
    {21, "x3ds_pilotB"},     {22, "x3ds_canopy"},     {23, "x3ds_canopyB"},   {24, "x3ds_Turret"},
    {25, "x3ds_Radar"},      {26, "x3ds_Carrier"},    {27, "x3ds_Launcher"},  {28, "x3ds_Missile"},
    {29, "x3ds_RotorA"},     {30, "x3ds_RotorB"},     {31, "x3ds_RotorC"},    {32, "x3ds_RotorD"},
    {33, "x3ds_WheelsA"},    {34, "x3ds_WheelsB"},    {35, "x3ds_WheelsC"},   {36, "x3ds_WheelsD"},
    {37, "x3ds_WheelsE"},    {38, "x3ds_WheelsF"},    {39, "x3ds_Parach"},    {41, "x3ds_StationA"},
    {42, "x3ds_StationB"},   {43, "x3ds_StationC"},   {44, "x3ds_StationD"},  {45, "x3ds_StationE"},
    {46, "x3ds_StationF"},   {47, "x3ds_StationG"},   {48, "x3ds_StationH"},  {49, "x3ds_StationI"},
    {50, "x3ds_StationGun"}, {51, "x3ds_StationCha"}, {52, "x3ds_StationFla"}, {53, "x3ds_Pilon"},
    {54, "x3ds_Camera"},     {55, "x3ds_EndWingL"},   {56, "x3ds_EndWingR"},  {57, "x3ds_Height"},
    {58, "x3ds_EngineL"},    {59, "x3ds_EngineR"},
};
constexpr std::int32_t kTopPartId = 60;
constexpr const char* kTopPartName = "x3ds_top02";

// Cuts a name that is too long to the array size less one, so the terminator still fits.
void setEntryName(SubpartEntry& entry, const std::string& name) {
  const std::size_t n = std::min(name.size(), sizeof entry.name - 1);
  std::memcpy(entry.name, name.data(), n);
  entry.name[n] = '\0';
}

// Gives the text after the last dot in capitals, so "ejectA.x" yields "X"; a path without a dot
// yields an empty string, which loadObject treats as a plain mesh.
std::string upperExtension(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// "Pilot\ejectA\ejectA.x" gives "Pilot\ejectA\" here and "ejectA.x" from fileNameOf. A null out is
// allowed when just the answer is wanted.
bool directoryOf(const std::string& path, std::string* out) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) {
    if (out) out->clear();
    return false;
  }
  if (out) *out = path.substr(0, slash + 1);
  return true;
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies by value, so a later change to the viewport record reaches the drawing at the next call
// and not before. The record's distance, stamp and drawingBlock are not carried over.
void DrawingParams::setCamera(const ViewportRecord& record) {
  cameraPose = record.pose;
  secondPose = record.secondPose;
  time = record.time;
  fieldOfView = record.fieldOfView;
  viewParameter = record.viewParameter;
  enabled = record.enabled != 0 ? 1 : 0;
  width = record.width;
  height = record.height;
  changed = record.changed;
}

ViewBlock::ViewBlock() {
  for (DisplayRecord& r : listB) r.upX = r.upY = r.upZ = 0.0f;
}

// A failed lookup leaves the previous name in the shared result, so test the return value before
// reading result(). The next successful lookup overwrites it.
bool NodeNameMap::lookup(std::int32_t id) {
  const auto it = _names.find(id);
  if (it == _names.end()) return false;
  _result = it->second;
  return true;
}

// The large flag stays 0 until clearLinks measures the model, which loadObject has it do right
// after construction.
SceneModelObject::SceneModelObject(ModelHandle handle, std::int32_t id, const SubpartEntry* table, bool ownsModel)
    : AircraftGraphicObject(handle, GraphicKind::kPolygon, id, 1, table, kObjectNear, kObjectFar), _ownsModel(ownsModel) {}

// Three cases: the default object clears the program pointer and makes no RemoveObject call; an
// owned model is removed from the terrain unless the default object uses the same handle; a
// borrowed model is left alone, since others still draw with it.
SceneModelObject::~SceneModelObject() {
  AircraftGraphicObject* fallback = defaultGraphicObject();
  if (fallback == this) {
    setDefaultGraphicObject(nullptr);
  } else if (_ownsModel && _modelHandle && (!fallback || fallback->modelHandle() != _modelHandle)) {
    if (BrixAPI* terrain = graphicsTerrain()) terrain->RemoveObject(1, _modelHandle);
  }
}

void SceneModelObject::clearLinks() {
  AircraftGraphicObject::clearLinks();
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  BrixAPI* terrain = graphicsTerrain();
  // Without a terrain, a model or an answer, both sizes are zeroed, so the object counts as not
  // large whatever the call may have written.
  if (!terrain || !_modelHandle || !terrain->GetObjectDimensions(_modelHandle, &dx, &dy, &dz)) dx = dy = 0.0f;
  // Height plays no part: 120 by 30 is large, while 40 by 40 and 150 high is not.
  _large = dx >= kLargeModel || dy >= kLargeModel ? 1 : 0;
}

SceneSpriteObject::SceneSpriteObject(AnimationHandle handle, std::int32_t id)
    : AircraftGraphicObject(nullptr, GraphicKind::kSprite, id, 1, nullptr, kObjectNear, kObjectFar) {
  // The base was given no model; its handle member now holds an animation, and the kSprite kind
  // tells it from a mesh.
  _modelHandle = handle;
}

// The map takes ownership, and the returned pointer is good until the object loses its last id or
// the map is emptied. A null object is ignored and leaves the id as it was.
AircraftGraphicObject* SceneObjectMap::add(int id, std::unique_ptr<AircraftGraphicObject> object) {
  AircraftGraphicObject* raw = object.get();
  if (!raw) return nullptr;
  _owned.push_back(std::move(object));
  put(id, raw);
  return raw;
}

void SceneObjectMap::put(int id, AircraftGraphicObject* object) {
  const auto it = _byId.find(id);
  AircraftGraphicObject* replaced = it != _byId.end() ? it->second : nullptr;
  // The id is rewritten before the scan below; the other way round, the replaced object would
  // still be found under this id and would not be deleted. With A under 1 and 2, putting B under 1
  // keeps A, and putting B under 2 as well deletes it.
  _byId[id] = object;
  // An object that stands under no id any more goes.
  if (replaced && replaced != object &&
      std::none_of(_byId.begin(), _byId.end(), [&](const auto& e) { return e.second == replaced; }))
    release(replaced);
}

// Objects this map doesn't own are ignored, as is null: the map would hold a bare pointer whose
// lifetime it can't control.
void SceneObjectMap::alias(int id, AircraftGraphicObject* object) {
  const bool ours = std::any_of(_owned.begin(), _owned.end(), [&](const auto& o) { return o.get() == object; });
  if (object && ours) put(id, object);
}

AircraftGraphicObject* SceneObjectMap::find(int id) const {
  const auto it = _byId.find(id);
  return it != _byId.end() ? it->second : nullptr;
}

void SceneObjectMap::removeAll() {
  while (!_byId.empty()) {
    AircraftGraphicObject* object = _byId.begin()->second;
    // All ids of the object go before it is deleted, so no entry is left pointing at freed memory
    // and an aliased object isn't released twice.
    std::erase_if(_byId, [&](const auto& e) { return e.second == object; });
    release(object);
  }
  // Nothing owned stays without an id.
  _owned.clear();
}

void SceneObjectMap::release(AircraftGraphicObject* object) {
  const auto it = std::find_if(_owned.begin(), _owned.end(), [&](const auto& o) { return o.get() == object; });
  // Erasing the owner runs the object's destructor, which may in turn take its model out of the
  // terrain.
  if (it != _owned.end()) _owned.erase(it);
}

Scene::Scene()
    : _viewports(std::make_unique<std::array<ViewportRecord, kViews>>()),
      _viewBlocks(std::make_unique<std::array<ViewBlock, kViews>>()),
      _subpartTable(std::make_unique<SubpartEntry[]>(SubpartId::kTableSize)),
      _drawSets(std::make_unique<std::array<DrawSet, kViews>>()) {
  scenePtr = this;
  (*_viewports)[0].drawingBlock = &(*_viewBlocks)[0];
  for (auto& set : _boundingSets) set = std::make_unique<ModelSphereSet>(50.0f, 100.0f, 17000.0f, 1.25f, SixDegFreedom());
  for (int i = 0; i < kViews; ++i) {
    ViewportRecord& record = (*_viewports)[static_cast<std::size_t>(i)];
    record.fieldOfView = fieldOfViewFor(kDefaultFieldOfViewDegrees);
    record.viewParameter = 10.0f;
    // Each draw set points into the heap arrays of records and blocks; these are not reallocated,
    // so the pointers hold for the Scene's lifetime.
    DrawSet& set = (*_drawSets)[static_cast<std::size_t>(i)];
    set.block = &(*_viewBlocks)[static_cast<std::size_t>(i)];
    set.viewport = &record;
  }
  buildSubpartTable();
  _backCockpitDistance = getProfileFloat("Camera", "BackCockpitDistance", 20.0f);
}

Scene::~Scene() {
  // Done by hand because members are destroyed in reverse order, which would delete the built-in
  // objects first; this way the default object still exists while mission models compare their
  // handles with it.
  removeAllObjects();
  if (scenePtr == this) scenePtr = nullptr;
}

// Works in three passes: the plain names go into the name map, then the names of the axis markers
// derived from them, and last everything is copied into the fixed table the frame loader takes.
void Scene::buildSubpartTable() {
  for (const NamedPart& part : kNamedParts) _nodeNames.set(part.id, part.name);
  for (int n = SubpartId::kFirstAxisPart; n <= SubpartId::kLastAxisPart; ++n) {
    if (!_nodeNames.lookup(n)) continue;
    const std::string name = _nodeNames.result();
    // Ids are counted from 1, so part 1 would land exactly on kFirstAxisMarker and part 2 on the
    // id after it. The marker's node name is the part's name with 1 or 2 appended.
    _nodeNames.set(n + SubpartId::kFirstAxisMarker - 1, name + "1");
    _nodeNames.set(n + SubpartId::kSecondAxisMarker - 1, name + "2");
  }
  // Starts at 1 because entry 0 stands for no sub-part; loadObject passes the table from entry 1
  // on.
  for (int id = 1; id < SubpartId::kTableSize; ++id)
    if (_nodeNames.lookup(id)) setEntryName(_subpartTable[static_cast<std::size_t>(id)], _nodeNames.result());
  // Written straight into the table after the loop, so it wins over a name copied there, and the
  // name map isn't told of it.
  setEntryName(_subpartTable[kTopPartId], kTopPartName);
}

// Zoom 2 gives 25 degrees, about 0.436 radians; zoom 0.2 is clamped to 0.5 and gives 100 degrees.
void Scene::setZoom(float zoom, int view) {
  const float z = std::clamp(zoom, 0.5f, 10.0f);
  if (view >= 0 && view < kViews) {
    ViewportRecord& record = (*_viewports)[static_cast<std::size_t>(view)];
    record.fieldOfView = fieldOfViewFor(kDefaultFieldOfViewDegrees / z);
    record.viewParameter = kZoomedViewParameter;
  }
  // Tests the zoom before clamping and is one flag for both views: the last call decides, even one
  // with a view index out of range.
  _wideView = zoom <= kWideZoom ? 1 : 0;
}

// 256 is not above the wrap, so it still steps to 257, and then comes 0. Views look for a
// difference, so exactly 258 bumps between two looks would pass for no change.
void Scene::bumpCameraStamp() { cameraChangeStamp = cameraChangeStamp > kStampWrap ? 0 : cameraChangeStamp + 1; }

DrawingParams& Scene::getDrawingParams(int view) { return viewBlock(view).params; }

ViewportRecord& Scene::viewport(int view) {
  KOV_ASSERT(view >= 0 && view < kViews);
  // The clamp keeps the index inside the array even if the assertion lets execution go on: view 5
  // gives record 1 and view -1 gives record 0. viewBlock and drawSet work the same way.
  return (*_viewports)[static_cast<std::size_t>(std::clamp(view, 0, kViews - 1))];
}

ViewBlock& Scene::viewBlock(int view) {
  KOV_ASSERT(view >= 0 && view < kViews);
  return (*_viewBlocks)[static_cast<std::size_t>(std::clamp(view, 0, kViews - 1))];
}

DrawSet& Scene::drawSet(int view) {
  KOV_ASSERT(view >= 0 && view < kViews);
  return (*_drawSets)[static_cast<std::size_t>(std::clamp(view, 0, kViews - 1))];
}

// Unlike viewport, a bad index is answered with 0 and no assertion, so check for 0 before dividing
// by the result.
float Scene::fieldOfViewRadians(int view) const {
  return view >= 0 && view < kViews ? (*_viewports)[static_cast<std::size_t>(view)].fieldOfView : 0.0f;
}

const BoundingSphereSet* Scene::boundingSet(int i) const {
  return i >= 0 && i < 3 ? _boundingSets[static_cast<std::size_t>(i)].get() : nullptr;
}

AircraftGraphicObject* Scene::findObject(int id) const {
  if (AircraftGraphicObject* object = _missionObjects.find(id)) return object;
  return _builtInObjects.find(id);
}

// Registers and returns an object even when the load fails, so a non-null result doesn't prove
// that the file was read; for models, ownsModel() tells.
AircraftGraphicObject* Scene::loadObject(const char* file, const char* name, int id, int tag, float scale, int flag,
                                         SceneObjectMap* map) {
  SceneObjectMap& target = map ? *map : _missionObjects;
  const std::string path = file ? file : "";
  std::string folder;
  const bool hasFolder = directoryOf(path, &folder);
  const std::string fileName = fileNameOf(path);
  const char* folderArg = hasFolder ? folder.c_str() : nullptr;
  const std::string ext = upperExtension(path);
  BrixAPI* terrain = graphicsTerrain();

  if (ext == "BMP" || ext == "PAL") {
    AnimationHandle handle = terrain ? terrain->LoadAnimation(folderArg, fileName.c_str(), id, scale, 0, 1) : nullptr;
    return target.add(id, std::make_unique<SceneSpriteObject>(handle, id));
  }

  const bool frame = ext == "XFR";
  ModelHandle handle = nullptr;
  if (frame) {
    // One table serves every frame file, so the model pointers of the previous load are dropped;
    // otherwise an entry this load leaves untouched would still refer to the earlier model.
    for (int i = 0; i < SubpartId::kTableSize; ++i) _subpartTable[static_cast<std::size_t>(i)].model = nullptr;
    // Passing entry 1 onward with a count of 142 covers ids 1 to 142.
    if (terrain)
      handle = terrain->LoadFrameObject(folderArg, fileName.c_str(), name, id, kFrameSubparts, &_subpartTable[1], scale,
                                        flag, 1);
  } else if (terrain) {
    handle = terrain->LoadObject(folderArg, fileName.c_str(), name, id, tag, scale, flag, 1);
  }
  // Must be read before the fallback below fills in a handle, or a borrowed model would count as
  // owned. A load with kNoModelTag that fails keeps its null handle.
  bool owns = handle != nullptr;
  if (!handle && tag != kNoModelTag) {
    // The default object stands in; its model stays its own.
    if (const AircraftGraphicObject* fallback = findObject(BuiltInObjectId::kDefaultObject)) handle = fallback->modelHandle();
    kov::platform::traceFormat("Scene::loadObject() - %s not loaded, the default object stands in", path.c_str());
  }
  // The sub-part table goes along just with a frame model that really loaded, since its entries
  // don't describe the default object's model.
  auto object = std::make_unique<SceneModelObject>(handle, id, frame && owns ? _subpartTable.get() : nullptr, owns);
  object->clearLinks();
  // Matches anywhere in the path, folders included, and is case-sensitive: "Buildings\Tower_bc.x"
  // is marked.
  if (path.find("_bc") != std::string::npos) object->setMarked(1);
  object->setName(path);
  return target.add(id, std::move(object));
}

void Scene::loadBuiltInObjects() {
  // Set before the terrain check, so builtInLoaded() reports the request even when nothing could
  // be loaded.
  _builtInRequested = true;
  BrixAPI* terrain = graphicsTerrain();
  if (!terrain) return;
  struct BuiltInModel {
    const char* file;
    const char* name;
    int id;
    const char* section;
    const char* key;
    float scale;
  };
  auto load = [&](const BuiltInModel& m) {
    const float scale = getProfileFloat(m.section, m.key, m.scale);
    AircraftGraphicObject* object = loadObject(m.file, m.name, m.id, 0, scale, 0, &_builtInObjects);
    // loadObject returns an object even on failure, so ownership of the model is what shows
    // whether the file loaded.
    const auto* model = dynamic_cast<const SceneModelObject*>(object);
    if (!model || !model->ownsModel())
      kov::platform::userNotice(std::string("3D object ") + m.file + " could not be loaded; it is left out");
  };
  // Comes first because the loads after it fall back on this object's model.
  load({"DefaultObject.pfr", "Default object", BuiltInObjectId::kDefaultObject, "Cull", "DefaultObjectSize", 2.0f});
  AircraftGraphicObject* fallback = findObject(BuiltInObjectId::kDefaultObject);
  setDefaultGraphicObject(fallback);
  load({"Pilot\\ejectA\\ejectA.x", "Pilot on chair", 30043, "Cull", "PilotOnChairSize", 2.0f});
  // These ids share the default object itself, with no load of their own; it is deleted once, when
  // its last id goes.
  for (int alias : {BuiltInObjectId::kDefaultBurned1, BuiltInObjectId::kDefaultBurned2, 30005})
    _builtInObjects.alias(alias, _builtInObjects.find(BuiltInObjectId::kDefaultObject));
  load({"weapons\\Lau61\\Lau61_m.xfr", "Rocket box", kDetailObjectId, "Weapons", "RocketBoxScale", 4.0f});
  _builtInObjects.add(30007, AircraftGraphicObject::constructEmpty(GraphicKind::kEmpty));
  loadBuiltInAnimations(*terrain);
}

void Scene::loadBuiltInAnimations(BrixAPI& terrain) {
  struct Association {
    int slot;
    float value;
    const char* scaleKey;  // null: the animation's own scale
    float scaleDefault;
  };
  struct BuiltInAnimation {
    int animationId;
    const char* file;
    const char* scaleKey;
    float scaleDefault;
    int frames;
    // Linked objects (id, release flag); an empty object of emptyKind when emptyId is set.
    std::vector<std::pair<int, int>> linked;
    int emptyId;
    int emptyKind;
    std::vector<Association> associations;
  };
  // The smoke3 row, for example, links object 30031 and fills two slots: slot 3 with the
  // animation's own scale, and slot 7 with the smokeFlare setting, 0.25 by default.
  const BuiltInAnimation animations[] = {
      {201, "AirExp1.pal", "AirExp1", 10.0f, 0, {{30030, 1}}, 0, 0, {{1, 1.2f, nullptr, 0}}},
      {202, "smoke3.pal", "smoke3", 1.0f, 0, {{30031, 1}}, 0, 0, {{3, 2.5f, nullptr, 0}, {7, 0.3f, "smokeFlare", 0.25f}}},
      {203, "smokeseg.pal", "smokeseg", 1.0f, 0, {{30032, 1}}, 0, 0, {{2, 0.7f, nullptr, 0}}},
      {204, "trail.tga", "wingtip", 0.1f, 4, {{30046, 1}, {30047, 0}}, 0, 0, {{6, 1.0f, nullptr, 0}, {5, 3.5f, "trail", 0.6f}}},
      {205, "missFLR.tga", "Flare", 0.5f, 0, {}, 30014, GraphicKind::kFlare, {{8, 1.0f, nullptr, 0}}},
      {206, "chaff.bmp", "Chaff", 0.3f, 0, {}, 30015, GraphicKind::kChaff, {{9, 1.0f, nullptr, 0}}},
      {207, "w_splash.TGA", "WaterSplash", 1.0f, 0, {{30039, 1}}, 0, 0, {{10, 1.2f, nullptr, 0}}},
      {208, "w_circle.TGA", "WaterCircle", 1.0f, 0, {{30040, 1}}, 0, 0, {{11, 2.4f, nullptr, 0}}},
  };
  for (const BuiltInAnimation& a : animations) {
    const float scale = getProfileFloat("Animations", a.scaleKey, a.scaleDefault);
    AnimationHandle handle = terrain.LoadAnimation(nullptr, a.file, a.animationId, scale, a.frames, 1);
    if (!handle) {
      kov::platform::userNotice(std::string("3D object ") + a.file + " could not be loaded; it is left out");
      // Skips the linked and empty objects as well, so their ids stay unregistered and findObject
      // can return null for them.
      continue;
    }
    for (const auto& [id, release] : a.linked)
      _builtInObjects.add(id, std::make_unique<LinkedGraphicObject>(handle, 1, id, 0, kObjectNear, kObjectFar, release));
    if (a.emptyId) _builtInObjects.add(a.emptyId, AircraftGraphicObject::constructEmpty(a.emptyKind));
    for (const Association& as : a.associations) {
      const float s = as.scaleKey ? getProfileFloat("Animations", as.scaleKey, as.scaleDefault) : scale;
      terrain.AssociateAnimation(handle, as.slot, as.value, s);
    }
  }
}

void Scene::unloadBuiltInObjects() {
  // Deleting the default object also clears the program's default pointer, through its destructor.
  _builtInObjects.removeAll();
  _missionWord = 0;
  _builtInRequested = false;
}

void Scene::setObjectDetail(int value) {
  // A mission object registered under the same id hides the rocket box and gets the detail
  // instead. The program-wide value is set even when neither exists.
  if (AircraftGraphicObject* object = findObject(kDetailObjectId)) object->setDetail(value);
  sceneObjectDetail = value;
}
