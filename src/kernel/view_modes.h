// The view modes of the cameras, the camera keys and the view requests: the vocabulary
// that game events (GEV_SET_VIEW_MODE, the camera codes), the cameras, the entities'
// status and the simulation's sound share.
#pragma once

// The cameras' view modes (CameraState::_mode).
enum ViewMode : int {
  VIEW_COCKPIT = 1,               // cockpit, looking forward or in a look direction
  VIEW_COCKPIT_EYE = 5,           // cockpit eye with the own model hidden
  VIEW_CHASE = 6,                 // chase of the player aircraft, or target framing
  VIEW_FIXED_POINT = 8,           // fixed point near the player, looking at an entity
  VIEW_FLY_BY = 9,                // fly-by chase of any entity
  VIEW_WEAPON = 11,               // weapon camera
  VIEW_DEFAULT = 14,              // default fixed pose
  VIEW_ORBIT_CLOSING = 15,        // orbit of an entity, closing in
  VIEW_ORBIT = 16,                // orbit of an entity
  VIEW_COCKPIT_EYE_REQUEST = 17,  // stored as VIEW_COCKPIT_EYE
  VIEW_COCKPIT_FREE_LOOK = 18,    // cockpit free look
  VIEW_CHASE_FLY_IN = 19,         // chase with a random fly-in, stored as VIEW_FLY_BY
  VIEW_STATIC = 20,               // static point beside an entity
  VIEW_FOLLOW = 21,               // orbit of an entity by real time
  VIEW_PLAYER_TO_TARGET = 22,     // cockpit view that turns toward a target
  // The cockpit look directions of the hat, stored as VIEW_COCKPIT.
  VIEW_LOOK_0 = 28,
  VIEW_LOOK_45 = 29,
  VIEW_LOOK_90 = 30,
  VIEW_LOOK_135 = 31,
  VIEW_LOOK_180 = 32,
  VIEW_LOOK_225 = 33,
  VIEW_LOOK_270 = 34,
  VIEW_LOOK_315 = 35,
  VIEW_LOOK_CENTRED = 36,         // the hat centred: back to the main camera
};

// The camera keys of CameraManager::moveCamera, in start and stop pairs.
enum CameraCommand : int {
  CAM_RIGHT = 0,
  CAM_LEFT = 1,
  CAM_ZOOM_IN = 2,
  CAM_ZOOM_OUT = 3,
  CAM_UP = 5,
  CAM_DOWN = 6,
  CAM_STOP_RIGHT = 7,
  CAM_STOP_LEFT = 8,
  CAM_STOP_UP = 9,
  CAM_STOP_DOWN = 10,
  CAM_STOP_ZOOM_IN = 11,
  CAM_STOP_ZOOM_OUT = 12,
};

// The data0 of GEV_SET_VIEW_MODE: a view mode of the cameras, or one of these requests
// that the routing turns into a view of its own.
enum ViewRequest : int {
  VREQ_COCKPIT = 1,             // cockpit, or the cockpit eye with the own model hidden
  VREQ_FLY_BY_TARGET = 9,       // fly-by of the designated target
  VREQ_PLAYER_TO_TARGET = 22,   // the cockpit turns toward the designated target
  VREQ_THREAT = 23,             // the selected or nearest threat
  VREQ_WINGMAN = 24,            // the wingman, else the leader
  VREQ_PLAYER_AND_TARGET = 25,  // the player framed with the designated target
  VREQ_TARGET_AND_PLAYER = 26,  // the designated target framed with the player
  VREQ_WEAPON_CAMERA = 27,      // chase of the cockpit's weapon-camera target
};
