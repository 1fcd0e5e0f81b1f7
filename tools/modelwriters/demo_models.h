// The demo world's 3D models, built in code from boxes, tapered slabs and cylinders: two
// fighters and a transport (each with its control surfaces, canopy, gear, engine exhaust
// points, gun station, pylons and stations, in _h, _m and _l variants), a helicopter with
// its rotors, ground vehicles with turrets, a ship, airfield buildings, the default object,
// the ejected pilot, the rocket pod, missiles and bombs, and the textures they use.
//
// Model space is the object layer's: x to the right wing, y up, z forward (the nose), metres.
#pragma once

#include <string>
#include <vector>

#include "modelwriters/model_writers.h"

namespace modelwriters {

struct ModelFile {
  std::string path;   // under the 3D objects folder, with back slashes
  std::string bytes;  // the whole file
};

std::vector<ModelFile> demoModelFiles();

// The frame models among them with the sub-part frames each holds (for tests).
struct DemoFrameModel {
  std::string path;
  std::vector<std::string> subParts;
  bool engines = false;  // has afterburner exhaust points
  bool gun = false;
};
std::vector<DemoFrameModel> demoFrameModels();

}  // namespace modelwriters
