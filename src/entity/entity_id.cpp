/*
 * Builds entity ids, packs their four fields into one 32-bit key and back, orders them and prints
 * them. The constructors fill the fields first and then derive the key; fromKey goes the other way
 * and recomputes the key from what it unpacked. The default id, all zeros, stands for no entity
 * and supplies the parent fields of an id built without a parent.
 */
#include "entity/entity_id.h"

#include <array>
#include <tuple>

namespace {

// Indexed directly by ObjectType, so the order must follow the values in ObjectTypes; entries 28
// to 30 share one name.
constexpr std::array<std::string_view, 31> kObjectTypeNames = {
    "NONE",           "Radid",           "Helicopter",          "Aircraft",           "Parachute",
    "ArmedVehicle",   "Vehicle",         "Human",               "RadarSam",           "IrSam",
    "GunDish",        "GroundRadar",     "Building",            "TgtBuilding",        "Tree",
    "Boat",           "ArmedBoat",       "Beacon",              "FireSensor",         "Explosion",
    "Smoke",          "Fire",            "Balistic weapon",     "Fixed weapon",       "Homing weapon",
    "Guided weapon",  "Mine weapon",     "Null",                "Controlled Aircraft", "Controlled Aircraft",
    "Controlled Aircraft"};

// Nothing is masked, so a field that is too wide spills into its neighbour: objTyp 2 with seqNm
// 1024 packs like objTyp 3 with seqNm 0. In range, the fields 3, 5, 0, 0 give 3 << 26 | 5 << 16 =
// 201654272.
uint32_t packFields(uint32_t objTyp, uint32_t seqNm, uint32_t prntTyp, uint32_t prntNum) {
  return ((((objTyp << 10) | seqNm) << 6 | prntTyp) << 10) | prntNum;
}

}  // namespace

std::string_view objectTypeName(ObjectType type) {
  if (type < 0 || type >= static_cast<ObjectType>(kObjectTypeNames.size())) return "UnDefined !!!";
  return kObjectTypeNames[static_cast<std::size_t>(type)];
}

bool isWeaponType(ObjectType type) {
  return type >= ObjectTypes::BallisticWeapon && type <= ObjectTypes::MineWeapon;
}

EntityId::EntityId(uint32_t objTyp, uint32_t seqNm)
    : ObjTyp(objTyp), SeqNm(seqNm), PrntTyp(nullEntityId().ObjTyp), PrntNum(nullEntityId().SeqNm) {
  key = pack();
}

EntityId::EntityId(const EntityId& parent, ObjectType type, uint32_t seqNm)
    : ObjTyp(static_cast<uint32_t>(type)), SeqNm(seqNm), PrntTyp(parent.ObjTyp), PrntNum(parent.SeqNm) {
  key = pack();
}

uint32_t EntityId::pack() const { return packFields(ObjTyp, SeqNm, PrntTyp, PrntNum); }

EntityId EntityId::fromKey(uint32_t packedKey) {
  EntityId id;
  id.ObjTyp = packedKey >> 26;
  id.SeqNm = (packedKey >> 16) & 1023u;
  id.PrntTyp = (packedKey >> 10) & 63u;
  id.PrntNum = packedKey & 1023u;
  id.key = id.pack();
  return id;
}

// The result has null parent fields, so it equals the parent's full id only when that parent was
// itself built without one.
EntityId EntityId::parentId() const { return EntityId(PrntTyp, PrntNum); }

bool EntityId::isNull() const { return *this == nullEntityId(); }

bool EntityIdLess::operator()(const EntityId& a, const EntityId& b) const {
  return std::tie(a.ObjTyp, a.SeqNm, a.PrntTyp, a.PrntNum) < std::tie(b.ObjTyp, b.SeqNm, b.PrntTyp, b.PrntNum);
}

const EntityId& nullEntityId() {
  static const EntityId kNull;
  return kNull;
}

EntityId makeEntityId(uint32_t objTyp, uint32_t seqNm) { return EntityId(objTyp, seqNm); }

std::ostream& operator<<(std::ostream& out, const EntityId& id) {
  return out << " Obj:" << objectTypeName(static_cast<ObjectType>(id.ObjTyp)) << ", " << "Seq:" << id.SeqNm << ", ";
}
