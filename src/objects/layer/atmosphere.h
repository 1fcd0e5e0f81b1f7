// The sky behind the objects, the sun with its lens flare and glare, and the cloud layer.
// Every frame the sun is projected to decide whether it is on screen (up to 80 pixels
// outside the viewport still counts, so the flare does not snap off at the edge); its
// screen rectangle lets the terrain renderer tell whether terrain hides it. The cloud
// layer is a textured dome around the camera at the cloud height, drifting with the wind,
// with a grey haze over the view while the camera flies near the cloud height.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "objects/layer/objects_layer_settings.h"
#include "objects/layer/sprite.h"

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One element of the lens flare: where it lies on the line from the viewport centre through
// the sun (1 at the sun, 0 at the centre), its size, its frame and its corners' (u, v).
struct FlareElement {
  float position;
  float size;
  int frame;
  float uv[4][2];
};
extern const std::array<FlareElement, 13> kFlareElements;

class AtmosphereClouds {
 public:
  static constexpr int kRings = 15;
  static constexpr int kRingSegments = 64;

  // Folder, and the name split at its first '.' ("pal" when it has none); bounded copies.
  void setFiles(const std::string& folder, const std::string& name, int id);
  // Loads "<base>_<n>.<ext>" as the cloud texture in place of the current one.
  void loadVariant(int n);
  void draw(bool cameraAboveClouds);
  void drawHaze();
  // Where the layer cuts the sight lines through two world points: a and b along the
  // camera's forward axis; the cut height follows p2.
  void cut(const float p1[3], const float p2[3], float& a, float& b);
  void setCutHeight(float height) { _cutHeight = std::isfinite(height) ? height : 0.0f; }
  float cutHeight() const { return _cutHeight; }
  void setColours(std::uint32_t ring, std::uint32_t horizon) { _ringColour = ring, _horizonColour = horizon; }
  Animation* texture() const { return _cloudAnimation; }
  int hazeAlpha() const { return _hazeAlpha; }
  float scrollU() const { return _scrollU; }
  float scrollV() const { return _scrollV; }
  const std::string& folder() const { return _cloudFolder; }
  const std::string& base() const { return _cloudBase; }
  const std::string& extension() const { return _cloudExtension; }
  // The rings' inner radius and height for ring k (1..15) as the dome draws them; false
  // when the ring lies below the cut height and ends the dome.
  bool ringShape(int k, bool above, float& innerRadius, float& outerRadius, float& innerHeight,
                 float& outerHeight) const;

 private:
  static bool active();

  int _hazeWalk = 0;
  int _hazeAlpha = 0;
  std::uint32_t _ringColour = 0xFFFFFFFFu;
  float _scrollU = 0, _scrollV = 0;
  float _cutHeight = 0;
  Animation* _cloudAnimation = nullptr;
  std::string _cloudFolder, _cloudBase, _cloudExtension;
  int _cloudId = 0;
  std::uint32_t _horizonColour = 0xFFFFFFFFu;
};

class Atmosphere : public Sprite {
 public:
  explicit Atmosphere(const std::string& folder);

  // Colours from the render settings: the cloud ring and fog colours, and the sky.
  void updateColours(const ObjectsLayerSettings& settings);
  void refresh(const ObjectsLayerSettings& settings) { updateColours(settings); }
  // The sun stands far away against the light's direction.
  int setSun(float x, float y, float z);
  void setLight(float x, float y, float z, float, float, float) { setSun(x, y, z); }
  void setFlareAnimation(Animation* animation);
  Animation* flareAnimation() const { return _flare; }
  int updateSun();
  int sunRectangle(ScreenRect& rect) const;
  // Updates the sun for this frame and gives its rectangle when it is in view.
  bool sunInView(ScreenRect& rect) {
    updateSun();
    return _sunVisible && sunRectangle(rect);
  }
  int beginSky();
  int drawSunAndFlare();
  int drawSky();
  void drawSun() { beginSky(); }
  void closingPass() { drawSunAndFlare(); }

  bool sunVisible() const { return _sunVisible; }
  int sunDx() const { return _dx; }
  int sunDy() const { return _dy; }
  // The glare's alpha for the sun's offset from the viewport centre.
  static int glareAlpha(int dx, int dy);
  std::uint32_t skyColour() const { return _skyColour; }
  std::uint16_t skyPixel() const { return _skyPixel; }

  // The cloud layer.
  AtmosphereClouds& clouds() { return _clouds; }
  void setCloudFiles(const std::string& folder, const std::string& name, int id) { _clouds.setFiles(folder, name, id); }
  void loadCloudVariant(int n) { _clouds.loadVariant(n); }
  void setCloudCutHeight(float height) { _clouds.setCutHeight(height); }
  void getCloudLayer(float* p1, float* p2, float* a, float* b);
  bool aboveClouds(float cameraHeight) const { return cameraHeight > _cloudHeight; }
  void drawClouds(bool above) { _clouds.draw(above); }
  void inCloudHaze() { _clouds.drawHaze(); }
  void setCloudHeight(float height) { _cloudHeight = height; }

 private:
  int drawElement(int i);

  Animation* _flare = nullptr;
  float _sun[3] = {0, 0, 0};
  float _flareSize = 1.0f / 7500.0f;
  std::uint8_t _sunColour[3] = {0, 0, 0};
  bool _sunEnabled = false;
  bool _sunDrawn = false;
  std::uint32_t _skyColour = 0xFF4646FFu;
  std::uint16_t _skyPixel = 0;
  std::uint32_t _fogColour = 0xFFFFFFFFu;
  bool _sunVisible = false;
  int _dx = 0, _dy = 0, _cx = 0, _cy = 0;
  float _cloudHeight = 7000.0f;
  AtmosphereClouds _clouds;
};
