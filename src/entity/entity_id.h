// The entity identifier, the ObjectType vocabulary and their diagnostic names.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

// The kind of an entity. Values 22 to 26 are the weapon kinds, 28 to 30 the controlled
// aircraft.
using ObjectType = int32_t;

struct ObjectTypes {
  static constexpr ObjectType NONE = 0;
  static constexpr ObjectType Radid = 1;
  static constexpr ObjectType Helicopter = 2;
  static constexpr ObjectType Aircraft = 3;
  static constexpr ObjectType Parachute = 4;
  static constexpr ObjectType ArmedVehicle = 5;
  static constexpr ObjectType Vehicle = 6;
  static constexpr ObjectType Human = 7;
  static constexpr ObjectType RadarSam = 8;
  static constexpr ObjectType IrSam = 9;
  static constexpr ObjectType GunDish = 10;
  static constexpr ObjectType GroundRadar = 11;
  static constexpr ObjectType Building = 12;
  static constexpr ObjectType TgtBuilding = 13;
  static constexpr ObjectType Tree = 14;
  static constexpr ObjectType Boat = 15;
  static constexpr ObjectType ArmedBoat = 16;
  static constexpr ObjectType Beacon = 17;
  static constexpr ObjectType FireSensor = 18;
  static constexpr ObjectType Explosion = 19;
  static constexpr ObjectType Smoke = 20;
  static constexpr ObjectType Fire = 21;
  static constexpr ObjectType BallisticWeapon = 22;
  static constexpr ObjectType FixedWeapon = 23;
  static constexpr ObjectType HomingWeapon = 24;
  static constexpr ObjectType GuidedWeapon = 25;
  static constexpr ObjectType MineWeapon = 26;
  static constexpr ObjectType Null = 27;
  static constexpr ObjectType ControlledAircraft = 28;
};

// The name the diagnostics print for an ObjectType ("UnDefined !!!" outside the table).
std::string_view objectTypeName(ObjectType type);
bool isWeaponType(ObjectType type);

// Four identifying fields and their packed 32-bit key. ObjTyp and PrntTyp carry 6
// significant bits, SeqNm and PrntNum 10; the key identifies an entity only while every
// field fits its width. Equality compares the four fields, never the key.
class EntityId {
 public:
  uint32_t ObjTyp = 0;
  uint32_t SeqNm = 0;
  uint32_t PrntTyp = 0;
  uint32_t PrntNum = 0;
  uint32_t key = 0;

  EntityId() = default;
  EntityId(uint32_t objTyp, uint32_t seqNm);
  // A child of parent (a weapon made for its launcher): the parent's ObjTyp and SeqNm
  // become PrntTyp and PrntNum.
  EntityId(const EntityId& parent, ObjectType type, uint32_t seqNm);

  // ObjTyp in bits 26-31, SeqNm 16-25, PrntTyp 10-15, PrntNum 0-9.
  uint32_t pack() const;
  // The id whose four fields a packed key names (its key recomputed).
  static EntityId fromKey(uint32_t packedKey);
  // The id of the entity this one was made for: PrntTyp and PrntNum as its fields.
  EntityId parentId() const;
  bool isNull() const;

  bool operator==(const EntityId& o) const {
    return ObjTyp == o.ObjTyp && SeqNm == o.SeqNm && PrntTyp == o.PrntTyp && PrntNum == o.PrntNum;
  }
};

// Orders ids by their four fields (the directory's key order).
struct EntityIdLess {
  bool operator()(const EntityId& a, const EntityId& b) const;
};

// The id with all fields 0: no entity.
const EntityId& nullEntityId();
EntityId makeEntityId(uint32_t objTyp, uint32_t seqNm);

// " Obj:<type name>, Seq:<SeqNm>, "
std::ostream& operator<<(std::ostream& out, const EntityId& id);
