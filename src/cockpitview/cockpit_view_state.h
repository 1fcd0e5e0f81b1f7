// What the cockpit renderer shows, as one plain record. The cockpit model's state record
// fills what it holds (setCockpitState); the flight window fills the view it knows of
// (view mode and the head angles) until the cockpit model carries them itself.
#pragma once

#include <array>
#include <string>

struct CockpitViewState {
  int cockpitType = 0;
  int viewMode = 0;  // 1, 18, 22 panel views; 5 head-up display only; 11 full-screen display
  float viewAngleA = 0.0f, viewAngleB = 0.0f;  // head azimuth and elevation (radians)
  float viewOffsetA = 0.0f, viewOffsetB = 0.0f;
  int colourStep = 0;
  float timeCompression = 1.0f;
  std::array<int, 3> mfdPage{};
  std::array<int, 9> lights{};
  int animatedLight = 0;
  std::array<int, 4> threeStateLights{};
  int chaffCount = 0;
  int flareCount = 0;
  float internalFuel = 0.0f;  // pounds
  std::string messageText;
  int seekerState = 0;  // TV source state (0: none)
  int debugTextOn = 0;
  bool operator==(const CockpitViewState&) const = default;
};
