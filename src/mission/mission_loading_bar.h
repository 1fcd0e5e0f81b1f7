// The loading bar the mission start reports its progress to: the front end's bar on the
// wait picture installs itself here (UpLink<MissionLoadingBar>) while it is shown; none:
// nothing is drawn.
#pragma once

class MissionLoadingBar {
 public:
  virtual ~MissionLoadingBar() = default;
  // Draws the bar at percent 0..100; returns 1.
  virtual int draw(int percent) = 0;
};
