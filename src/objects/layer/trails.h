// Smoke and contrail trails. Until they are built no trail is made and none is drawn.
#pragma once

#include <string>

#include "objects/layer/display_sort.h"
#include "objects/layer/sprite.h"

class Trails : public Sprite {
 public:
  explicit Trails(const std::string& folder) : Sprite(folder) {}

  void* create(int /*slot*/, float, float, float, int /*flag*/, int /*word*/, float /*expansion*/) { return nullptr; }
  int addPoint(void* /*trail*/, float, float, float) { return 0; }
  void addVisible(SortEntry*, int& /*count*/, int /*capacity*/) {}
};
