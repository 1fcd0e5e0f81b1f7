// The sky background, the sun with its lens flare, and the cloud layer. Until they are built
// the sky is the viewport's clear colour, there is no sun in view and no cloud layer.
#pragma once

#include <string>

#include "objects/layer/objects_layer_settings.h"
#include "objects/layer/sprite.h"

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Atmosphere : public Sprite {
 public:
  explicit Atmosphere(const std::string& folder) : Sprite(folder) {}

  void refresh(const ObjectsLayerSettings&) {}
  void setLight(float, float, float, float, float, float) {}
  void setFlareAnimation(Animation* animation) { _flare = animation; }
  Animation* flareAnimation() const { return _flare; }
  // The sun's screen rectangle when the sun is in view.
  bool sunInView(ScreenRect&) const { return false; }
  void drawSky() {}
  void drawSun() {}
  void closingPass() {}

  // The cloud layer.
  void setCloudFiles(const std::string&, const std::string&, int) {}
  void loadCloudVariant(int) {}
  void setCloudCutHeight(float height) { _cutHeight = height; }
  void getCloudLayer(float* a, float* b, float* c, float* d) const {
    for (float* p : {a, b, c, d})
      if (p) *p = 0.0f;
  }
  bool aboveClouds(float cameraHeight) const { return cameraHeight > _cloudHeight; }
  void drawClouds(bool /*above*/) {}
  void inCloudHaze() {}
  void setCloudHeight(float height) { _cloudHeight = height; }

 private:
  Animation* _flare = nullptr;
  float _cutHeight = 0;
  float _cloudHeight = 7000.0f;
};
