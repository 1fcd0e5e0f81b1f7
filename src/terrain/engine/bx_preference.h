// The terrain engine's preferences: terrain geometry constants from brix.ini, the machine
// probes, the two per-view records and the detail settings that follow from them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "terrain/engine/grid_transform.h"


// The fourteen words of a view record (see the engine interface's ViewParams).
using ViewRecord = std::array<std::int32_t, 14>;

struct ViewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The resource names of brix.ini [Render].
struct BxResource {
  std::string fixTerrainFile = "terrain.bmp";
  std::string terrainMode = "Fix";
  std::string lensPalette = "Lens4.pal";
  std::string clouds;

  void Read(const std::string& iniPath);
  // 2 for exactly "Stream", 1 for anything else (exactly "Fix" included).
  int terrainType() const { return terrainMode == "Stream" ? 2 : 1; }
};

class BXPreference {
 public:
  BXPreference();

  // Defaults, then brix.ini [Terrain] and the machine probes.
  void Load(const std::string& iniPath);
  // Empty when every terrain parameter was usable; else why the last Load refused the
  // file (the refused values keep their defaults, and the engine does not start).
  const std::string& refusal() const { return _refusal; }

  // Copies a record into a view's slot and, when it is the current view, applies it.
  void StoreViewRecord(int view, const ViewRecord& record);
  // Makes the view current and applies its record.
  void SelectView(int view);
  void SetSurfaceSize(int width, int height);
  // Stores the angle (at most 89) and returns the effective horizontal field of view.
  float SetFieldOfView(float degrees);
  // The machine defaults of a view record for the given hardware 3D word.
  void FillMachineDefaults(ViewRecord& record, int hardware3D) const;
  // Sets the current view's size and position; true when it changed.
  bool SetViewRectangle(const ViewRect& rect);
  void RecomputeRenderSize();
  GridTransform gridTransform() const;

  // True once after a view record changed the view rectangle (the engine then hands the
  // rectangle on to the object layer).
  bool TakeViewRectangleChange() {
    const bool changed = _viewRectangleChanged;
    _viewRectangleChanged = false;
    return changed;
  }

  // Called with the render size whenever it is recomputed (the projection frame follows it).
  std::function<void(int, int)> renderSizeChanged;

  // Fields read by the rest of the engine.
  std::int32_t viewWord1 = 0;  // hardware 3D word of the current view
  std::int32_t viewWord3 = 1;  // haze word of the current view
  int surfaceWidth = 0, surfaceHeight = 0;
  int viewWidth = 640, viewHeight = 299, viewLeft = 0, viewTop = 0;
  int renderWidth = 640, renderHeight = 299;
  float fieldOfView = 50.0f;
  int bitsPerPixel = 16;
  int terrainDetail = 0;
  std::int32_t raycasterParameter = 3;
  int objectsFlag = 0;
  std::int32_t viewWord0 = 43200;
  float farDistance = 25000.0f;
  float farDistanceGrid = 25000.0f;
  float planeScale = 1.0f, planeScale2 = 1.0f;
  float seaLevelBase = 0.0f;
  float heightStretch = 12.0f;
  int streamDetail = 4;
  std::int32_t xShift = 0, yShift = 0;
  unsigned physicalMemoryMB = 0;
  int cpuClass = 350;
  int speedTestMs = 0;
  std::array<std::uint8_t, 3> skyColor{180, 240, 255};
  std::array<std::uint8_t, 3> fogColor{120, 200, 255};
  std::uint8_t hazeByte = 105;
  std::int32_t hazeWord = 90;
  float effectiveFieldOfView = 50.0f;
  int raycasterDetail = 4;
  int renderScaleLevel = 1;
  std::array<ViewRecord, 2> views{};
  int currentView = 0;

 private:
  void ApplyRecord(const ViewRecord& record);
  bool _viewRectangleChanged = false;
  std::string _refusal;
};

// The preferences of the running program, loaded on first use from brix.ini in the root
// folder.
BXPreference& terrainPreferences();

