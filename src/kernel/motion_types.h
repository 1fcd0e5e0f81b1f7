// The motion type codes: the factory of an entity's motion unit builds the motion model
// of a code; the entity framework, the weapons and the flight models name them.
#pragma once

enum MotionType : int {
  MT_STATIONARY = 1,
  MT_STATIONARY_2 = 2,
  MT_VERTICAL_PROFILE = 3,
  MT_BANKED_TURN = 4,
  MT_CIRCLE = 5,
  MT_STATIONARY_6 = 6,
  MT_YAW = 7,
  MT_STATIONARY_8 = 8,
  MT_YAW_TO_TARGET = 9,
  MT_RUN_AWAY = 10,
  MT_SMART_CHASE = 11,
  MT_TURN_TO_POINT = 12,
  MT_STRAIGHT_LINE = 13,
  MT_PATH = 14,
  MT_STATIONARY_15 = 15,
  MT_CONTROLLED = 16,
  MT_REAL_FLIGHT = 17,
  MT_DOGFIGHT = 18,
  MT_DOGFIGHT_19 = 19,
  MT_DESTRUCTION = 20,
  MT_STATIONARY_21 = 21,
  MT_YAW_TO_TARGET_22 = 22,
  MT_HOMING = 23,
  MT_FIXED_WEAPON = 24,
  MT_BALLISTIC = 25,
  MT_GUIDED = 26,
  MT_TV_MISSILE = 27,
  MT_BALLISTIC_28 = 28,
  MT_EMBEDDED = 29,
  MT_AIRCRAFT = 30,
  MT_PARACHUTE = 31,
};

inline constexpr int kFirstMotionType = 1;
inline constexpr int kLastMotionType = 31;
