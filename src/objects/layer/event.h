// Effect events (explosions, debris, smoke, flares, splashes). The display list starts,
// collects, draws and ends them through this module; until the effects are built it keeps
// no events and adds nothing to the picture.
#pragma once

#include <string>

#include "objects/effect_event_desc.h"
#include "objects/layer/display_sort.h"
#include "objects/layer/sprite.h"

class Event : public Sprite {
 public:
  explicit Event(const std::string& folder) : Sprite(folder) {}

  int start(const EffectEventDesc&) { return 1; }
  void endEventsOfModel(const void*) {}
  void endAll() {}
  void setLensFlare(Animation* animation) { _lensFlare = animation; }
  Animation* lensFlare() const { return _lensFlare; }
  // Appends the visible effect items to the sort array (never past its end).
  void addVisibleItems(SortEntry*, int& /*count*/, int /*capacity*/) {}
  int drawItem(const DisplayRecord&) { return 1; }
  void closingPass() {}

 private:
  Animation* _lensFlare = nullptr;
};
