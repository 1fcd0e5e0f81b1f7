/*
 * Builds model objects from a table of sub-part entries and takes their models out of the
 * terrain's object layer again when they are destroyed. Construction sets a default pylon offset,
 * then reads the table into the sub-part list, the axis and station slots and the array of
 * attached handles. That array, not the sub-part objects, tells the destructor which models to
 * remove. Burned copies are made on demand and kept in two link slots, where an object can also
 * stand for itself.
 */
#include "entity/graphic_object.h"

#include <cmath>

#include "entity/entity.h"
#include "kernel/settings.h"
#include "objects/layer/display_record.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr int kRemovePolygon = 1;
constexpr int kRemoveAnimation = 2;

// Not owned, the setter only stores the pointer. makeLinked reads through it, so it has to be
// reset before the object it points to is destroyed.
AircraftGraphicObject* rememberedDefault = nullptr;

bool present(const SubpartEntry& entry) { return entry.model != nullptr; }

Vector3 positionOf(const SubpartEntry& entry) { return {entry.position[0], entry.position[1], entry.position[2]}; }

// Does nothing for a null handle or while there is no terrain, so callers can pass empty table
// slots unchecked.
void removeModel(int kind, ModelHandle handle) {
  if (!handle) return;
  if (BrixAPI* terrain = graphicsTerrain()) terrain->RemoveObject(kind, handle);
}

}  // namespace

BrixAPI* graphicsTerrain() { return motionTerrain(); }

GraphicObject::GraphicObject(std::int32_t kind, std::int32_t objectId, ModelHandle handle, std::int32_t frameCount,
                             float nearDistance, float farDistance)
    : _nearDistance(nearDistance),
      _farDistance(farDistance),
      _kind(kind),
      _objectId(objectId),
      _modelHandle(handle),
      _frameCount(frameCount) {}

SubpartGraphicObject::SubpartGraphicObject(const GraphicObject& parent, int partIndex, ModelHandle partModel)
    : GraphicObject(parent.kind(), parent.objectId(), partModel, parent.frameCount(), parent.nearDistance(),
                    parent.farDistance()),
      _partId(partIndex) {
  // findSubpart matches on this flag, so changing it later hides the part from that search.
  _flag = partIndex;
  _name = "Subpart (graphic object child)";
}

AircraftGraphicObject::AircraftGraphicObject(std::int32_t kind) {
  _kind = kind;
  setUpPylon();
}

AircraftGraphicObject::AircraftGraphicObject(ModelHandle handle, std::int32_t kind, std::int32_t objectId,
                                             std::int32_t frameCount, const SubpartEntry* table, float nearDistance,
                                             float farDistance)
    : GraphicObject(kind, objectId, handle, frameCount, nearDistance, farDistance) {
  // Must come before the table is read: the default offset stays when the table has neither a
  // pylon nor a camera entry.
  setUpPylon();
  if (handle) buildAttachments(table);
}

AircraftGraphicObject::~AircraftGraphicObject() {
  for (ModelHandle handle : _attached) removeModel(kRemovePolygon, handle);
  clearLinks();
}

void AircraftGraphicObject::setUpPylon() { _pylonOffset = {0.0f, 0.0f, getProfileFloat("Misc", "PilonDefaultZ", 5.0f)}; }

void AircraftGraphicObject::clearLinks() {
  for (AircraftGraphicObject*& link : _links) {
    // A slot can hold this object itself, which must not be deleted from here. A real copy was
    // built without a table, so its own destructor leaves its model in the layer; the model is
    // removed here while the handle can still be read.
    if (link && link != this) {
      removeModel(kRemovePolygon, link->modelHandle());
      delete link;
    }
    link = nullptr;
  }
}

void AircraftGraphicObject::buildAttachments(const SubpartEntry* table) {
  if (!table) return;
  for (int i = 0; i < SubpartId::kAttachedCount; ++i) _attached[static_cast<std::size_t>(i)] = table[i].model;
  for (int id = SubpartId::kFirstAxisPart; id <= SubpartId::kLastAxisPart; ++id)
    if (present(table[id]))
      addSubpart(std::make_unique<SubpartGraphicObject>(*this, id, table[id].model), positionOf(table[id]), 1);
  // Ids 41..52 land in slots 40..51, for example 40 + 52 - 41 = 51. An absent station gets the
  // zero vector.
  for (int id = SubpartId::kFirstStation; id <= SubpartId::kLastStation; ++id)
    _axes[static_cast<std::size_t>(kFirstStationSlot + id - SubpartId::kFirstStation)] =
        present(table[id]) ? positionOf(table[id]) : Vector3();
  if (present(table[SubpartId::kEndWingR])) {
    _contrailFlag = 1;
    for (int i = 0; i < 2; ++i) {
      _contrail[static_cast<std::size_t>(i)] = positionOf(table[SubpartId::kEndWingL + i]);
      _contrail[static_cast<std::size_t>(i)].y = -_contrail[static_cast<std::size_t>(i)].y;
    }
  }
  _modelSize = present(table[SubpartId::kHeight]) ? table[SubpartId::kHeight].position[2] : 0.0f;
  if (present(table[SubpartId::kPilon]))
    _pylonOffset = positionOf(table[SubpartId::kPilon]);
  else if (present(table[SubpartId::kCamera]))
    _pylonOffset = positionOf(table[SubpartId::kCamera]);
  for (int id : {SubpartId::kEngineL, SubpartId::kEngineR})
    if (present(table[id]))
      addSubpart(std::make_unique<SubpartGraphicObject>(*this, id, table[id].model), positionOf(table[id]), 1);
  // Each axis runs through two marker models, from the one nearer the model's origin to
  // the other; the markers are not drawn, so they leave the object layer.
  for (int n = SubpartId::kFirstAxisPart; n <= SubpartId::kLastAxisPart; ++n) {
    // Part n has its markers at n + 63 and n + 103, so part 39 reads entries 102 and 142, the last
    // of the 143.
    const SubpartEntry& first = table[n + SubpartId::kFirstAxisMarker - 1];
    const SubpartEntry& second = table[n + SubpartId::kSecondAxisMarker - 1];
    if (!present(first)) continue;
    Vector3 a = positionOf(first), b = positionOf(second);
    // Squared lengths are enough to order the two. Markers at (0, 0, 3) and (0, 0, 1) are swapped,
    // giving d = (0, 0, 2), length 2 and the axis (0, 0, 1).
    if (a.dot(a) > b.dot(b)) std::swap(a, b);
    const Vector3 d = b - a;
    const float length = std::sqrt(d.dot(d));
    // Markers at the same point have length 0; the test avoids the division and leaves a zero
    // axis.
    _axes[static_cast<std::size_t>(n)] = length > 0.0f && std::isfinite(length) ? d.scaled(1.0f / length) : Vector3();
    // Marker entries start at 64, past the attached handles 0..62, so the destructor does not
    // remove them a second time.
    removeModel(kRemovePolygon, first.model);
    removeModel(kRemovePolygon, second.model);
  }
}

// The factor counts only when the copy is made; a later call gets the stored copy whatever factor
// it passes. A failed copy leaves the slot empty, so the next call tries again.
AircraftGraphicObject* AircraftGraphicObject::makeLinked(int index, float factor) {
  if (index != 0 && index != 1) return nullptr;
  AircraftGraphicObject*& link = _links[static_cast<std::size_t>(index)];
  const AircraftGraphicObject* fallback = defaultGraphicObject();
  if (fallback && fallback->modelHandle() == _modelHandle) {
    link = this;
    return link;
  }
  if (!link) {
    BrixAPI* terrain = graphicsTerrain();
    ModelHandle copy = terrain && _modelHandle ? terrain->CreateBurnedCopy(_modelHandle, factor) : nullptr;
    if (!copy) return nullptr;
    link = new AircraftGraphicObject(copy, _kind, _objectId, _flag, nullptr);
  }
  return link;
}

void AircraftGraphicObject::addSubpart(std::unique_ptr<SubpartGraphicObject> part, const Vector3& offset,
                                       std::int32_t nodeReference) {
  if (!part) return;
  part->place(offset, nodeReference);
  _subparts.push_back(std::move(part));
}

int AircraftGraphicObject::addPylonModels(const CEntity& entity, std::int32_t word, DisplayRecord* list,
                                          std::int32_t& count, int capacity, DisplayRecord& parent) {
  WeaponStations* stations = UpLink<WeaponStations>::get();
  if (!stations || !entity.cockpit() || !list) return 0;
  int leftOut = 0;
  for (int index = 0; index < WeaponStations::kPylons; ++index) {
    WeaponStation station;
    if (!stations->station(entity, index, &station)) continue;
    for (int round = 0; round < station.displayCount(); ++round) {
      // A full list does not end the loops, because the remaining rounds still have to be counted:
      // with capacity 10, count 9 and three rounds shown, one is appended and 2 is returned.
      if (count < 0 || count >= capacity) {
        ++leftOut;
        continue;
      }
      const Vector3& at = station.mounts[static_cast<std::size_t>(round)];
      DisplayRecord& record = list[count++];
      record = DisplayRecord{};
      record.kind = station.model->kind();
      record.handle = station.model->modelHandle();
      record.x = at.x;
      record.y = at.y;
      record.z = at.z;
      record.uniqueID = word;
      record.parentUniqueID = parent.uniqueID;
      record.visible = 1;
      parent.children = 1;
    }
  }
  return leftOut;
}

const SubpartGraphicObject* AircraftGraphicObject::findSubpart(int partIndex) const {
  for (const auto& part : _subparts)
    if (part->flag() == partIndex) return part.get();
  return nullptr;
}

const Vector3& AircraftGraphicObject::axis(int slot) const {
  static const Vector3 zero;
  return slot >= 0 && slot < kAxisTableSize ? _axes[static_cast<std::size_t>(slot)] : zero;
}

LinkedGraphicObject::LinkedGraphicObject(AnimationHandle handle, std::int32_t mode, std::int32_t objectId,
                                         std::int32_t frameCount, float nearDistance, float farDistance,
                                         std::int32_t release)
    : AircraftGraphicObject(nullptr, GraphicKind::kAnimation, objectId, frameCount, nullptr, nearDistance, farDistance),
      _mode(mode),
      _modeIsOne(mode == 1 ? 1 : 0),
      _release(release) {
  // The base was given a null handle and no table, so it built no attachments; the animation
  // handle is stored only now.
  _modelHandle = handle;
  if (frameCount >= 1) _flag = 1;
}

LinkedGraphicObject::~LinkedGraphicObject() {
  // The base destructor removes polygon models only, so the animation needs its own removal here.
  if (_release) removeModel(kRemoveAnimation, _modelHandle);
}

void setDefaultGraphicObject(AircraftGraphicObject* object) { rememberedDefault = object; }
AircraftGraphicObject* defaultGraphicObject() { return rememberedDefault; }

AircraftGraphicObject& unknownGraphicObject() {
  // Built on the first call, which is when its pylon setting is read; every caller shares this one
  // object.
  static AircraftGraphicObject unknown;
  return unknown;
}

AircraftGraphicObject& extraGraphicObject() {
  static AircraftGraphicObject extra;
  return extra;
}

AircraftGraphicObject* findGraphicObject(int id) {
  GraphicObjectLibrary* library = UpLink<GraphicObjectLibrary>::get();
  return library ? library->findObject(id) : nullptr;
}
