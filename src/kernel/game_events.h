// Game event codes: every user action and every global state change of the simulation
// is a code (0 to 138) and two 32-bit data words.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_event.h"

enum GameEventCode : int {
  GEV_NULL = 0,
  GEV_JOYSTICK = 1,
  GEV_INC_THROTTLE = 5,
  GEV_DEC_THROTTLE = 6,
  GEV_STOP_INC_THROTTLE = 7,
  GEV_STOP_DEC_THROTTLE = 8,
  GEV_THROTTLE = 9,
  GEV_RUDDER = 10,
  GEV_STOP_RUDDER = 11,
  GEV_FLAPS = 12,
  GEV_LANDING_HOOK = 13,
  GEV_LANDING_GEAR = 14,
  GEV_TAKE_OFF_TRIM = 15,
  GEV_TGL_AUTOPILOT = 16,
  GEV_TGL_BRAKES = 17,
  GEV_EJECT = 18,
  GEV_ZOOMIN = 20,
  GEV_ZOOMOUT = 21,
  GEV_CAMERA_RIGHT = 23,
  GEV_CAMERA_LEFT = 24,
  GEV_INC_CAM_HEIGHT = 26,
  GEV_DEC_CAM_HEIGHT = 27,
  GEV_SET_VIEW_MODE = 28,
  GEV_NEXT_RDR_RANGE = 33,
  GEV_PREV_RDR_RANGE = 34,
  GEV_SET_RADAR_MODE = 35,
  GEV_NEXT_RADAR_TGT = 38,
  GEV_PREV_RADAR_TGT = 39,
  GEV_CFOV_LOCK_RDR = 40,
  GEV_REFRESH_RADAR = 41,
  GEV_SELECTWPN = 57,
  GEV_NEXT_WEAPON = 58,
  GEV_PREV_WEAPON = 59,
  GEV_FIREWPN = 64,
  GEV_STOPFIREWPN = 65,
  GEV_MANCHAFF = 68,
  GEV_MANFLARE = 69,
  GEV_TGLECM = 70,
  GEV_TGLCAGE = 71,
  GEV_PANIC = 72,
  GEV_FIRE_EXTINGUISHER = 73,
  GEV_TGL_TD_FILTER = 79,
  GEV_TGL_TD_FORMTN_FILTER = 80,
  GEV_CHANGE_TD_ZOOM = 81,
  GEV_CHANGE_TD_CENTER = 82,
  GEV_SET_CTRL_AIRCRAFT = 83,
  GEV_SET_VISIT_AIRCRAFT = 84,
  GEV_UPDATE_WAYPOINT_DATA = 87,
  GEV_SET_MFD_SCREEN = 90,
  GEV_TGLRTMFD = 92,
  GEV_TGLLTMFD = 93,
  GEV_BKTGLRTMFD = 95,
  GEV_BKTGLLTMFD = 96,
  GEV_SET_SYSTEM_MODE = 98,
  GEV_NEXT_SYSTEM_MODE = 99,
  GEV_PREV_SYSTEM_MODE = 100,
  GEV_NEXTSTP = 101,
  GEV_PREVSTP = 102,
  GEV_CMD_WINGMAN = 108,
  GEV_LOADMISSION = 109,
  GEV_CHEAT = 110,
  GEV_REFUEL = 111,
  GEV_CHNGPREF = 112,
  GEV_REQGAMEEND = 113,
  GEV_MISSIONEND = 114,
  SIM_START = 115,
  SIM_STOP = 116,
  SIM_FREEZE = 117,
  SIM_RESUME = 118,
  GEV_COMPRESSTIME = 119,
  GEV_RESTORETIME = 120,
  GEV_SET_GAME_STATE = 121,

  // Codes the system handles by number alone; these names are ours (gameEventName gives
  // them no name, as the log of unnamed codes expects).
  GEV_LOOK_DIRECTION = 22,      // the hat: data0 an angle in degrees, data1 a direction
  GEV_REAPPLY_VIEW_MODE = 30,   // the current camera state's own view mode again
  GEV_COCKPIT_VIEW = 31,        // cockpit handler, then the main camera back to the cockpit
  GEV_WEAPON_DETONATED = 77,    // data0 the weapon's packed id
  GEV_WEAPON_ANNOUNCED = 78,    // once per flight; data0 the weapon's packed id
  GEV_TOWER_CALL = 107,
  GEV_RESTART_STATE = 125,      // to the windows: rebuild the current screen
  GEV_MISSION_END_NOTICE = 126, // data0 the mission result
  GEV_PLAYER_OUT = 127,         // data0 the player entity's packed id
  GEV_MISSION_RESULT = 128,     // to the windows: the debriefing box
  GEV_MISSION_RESULT_EXIT = 129,  // to the windows: the debriefing box with an exit
  GEV_END_FLIGHT = 130,         // to the windows
  GEV_PAUSE_TOGGLE = 131,
  GEV_ASK_END_FLIGHT = 134,
  GEV_TOGGLE_MUTE = 135,
  GEV_OPEN_CHAT = 137,
  GEV_LAST = 138,
};

inline constexpr int kLastGameEventCode = GEV_LAST;

// Each code travels one way. The codes the simulation hands to the windows are the
// window codes; every other code goes from the windows (and the simulation's own parts)
// to the simulation, so nothing handed to the windows comes back.
constexpr bool isWindowGameEventCode(int code) {
  return code == GEV_RESTART_STATE || code == GEV_PLAYER_OUT || code == GEV_MISSION_RESULT ||
         code == GEV_MISSION_RESULT_EXIT || code == GEV_END_FLIGHT;
}


// The name of a named code, null for the others.
const char* gameEventName(int code);

// A queued game event: runs SimUnit::handleGameEvent on the global SimUnit.
class SimGameEventNode final : public SimEvent {
 public:
  SimGameEventNode(int code, const std::int32_t* data)
      : _code(code), _data0(data ? data[0] : 0), _data1(data ? data[1] : 0) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<SimGameEventNode>(*this); }
  std::string describe() const override { return describeEventClass("SimUnit/SimHandleGEV", "SimGameEventNode"); }
  int code() const { return _code; }

 private:
  std::int32_t _code;
  std::int32_t _data0;
  std::int32_t _data1;
};
