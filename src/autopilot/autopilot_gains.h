// The autopilot's gains: the [Autopilot] section of the aircraft database BD.IBX. The
// section is read once and the record shared by every aircraft's autopilot; angles are
// held in radians, distances in metres.
#pragma once

#include <memory>

class AircraftDatabase;

struct AutopilotGains {
  float hAboveGround = 200.0f;
  float rollBeta = 0.02f;
  float rollK = 4.0f;
  float pitchK = 16.0f;
  float pitchBeta = 0.75f;
  float speedBeta = 0.5f;
  float speedK = 6.0f;
  float changeAltBeta = 0.005f;
  float changeHeadK = 3.0f;
  float changeAltK = 6.0f;
  float keepAttK = 1.0f;
  float changeHeadBeta = 1.0f;
  float lookAtK = 16.0f;
  float lookAtBeta = 0.75f;
  float watchGroundDeltaTime = 4.0f;
  float changeRollCone = 0.2617994f;    // 15 degrees
  float pushJoystickCone = 0.2617994f;  // 15 degrees
  float dogChaseRollBeta = 0.02f;
  float dogChaseRollK = 8.0f;
  float distanceBehindTarget = 500.0f;
  float noChangeRollCone = 0.012217305f;  // 0.7 degrees
  float slowConeRollK = 1.5707964f;       // 90 degrees
  float noseOnTargetAng = 0.122173f;      // 7 degrees
  float allowedErrPt2 = 1500.0f;
  float allowedErrPt3 = 1500.0f;
  float allowedErrPt4 = 1000.0f;
  float allowedErrPt5 = 200.0f;
  float allowedErrPt6 = 10.0f;
  float delicateYawLim = 3.0f;
  float speedTaxiBeta = 0.5f;
  float speedTaxiK = 6.0f;
  float fpmPitchReqAtLowVels = -0.08726646f;  // -5 degrees

  // The section as the database holds it; a missing file or key gives the default, and so
  // does a value that is not a finite number.
  static AutopilotGains read(const AircraftDatabase& database);
};

// The record of the database KOV.ibx names now, read on the first call for that file.
std::shared_ptr<const AutopilotGains> sharedAutopilotGains();
