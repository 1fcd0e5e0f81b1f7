#include "terrain/engine/bx_preference.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/checked_number.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "terrain/engine/machine_probes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The grid and the heights are divided by these scales, and what comes out is cast to
// integers (grid heights, ceilings, row steps): each must be a finite number within these
// bounds, and the sea-level base (sea level / height stretch) within its own.
constexpr double kLowestScale = 0.01;
constexpr double kHighestScale = 1000.0;
constexpr double kLargestSeaLevelBase = 1 << 20;
// The shifts are the world position of grid column and row 0. The renderer holds grid
// positions as fixed point with 10 fraction bits in 32 bits, so the world's grid spans at
// most 2^21 columns and rows either way; a shift that puts the world's origin beyond that
// leaves every point of the world off the grid, where a float cannot even step by one
// column.
constexpr double kGridSize = 1 << 21;

// A finite number from kLowestScale to kHighestScale, else nothing.
std::optional<float> parseScale(const std::string& text) {
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v) || v < kLowestScale || v > kHighestScale) return std::nullopt;
  return static_cast<float>(v);
}

}  // namespace

void BxResource::Read(const std::string& iniPath) {
  using kov::platform::profileString;
  fixTerrainFile = profileString("Render", "FixTerrainFile", "terrain.bmp", iniPath, 255);
  terrainMode = profileString("Render", "TerrainType", "Fix", iniPath, 255);
  lensPalette = "Lens4.pal";
  clouds = profileString("Render", "Clouds", "", iniPath, 255);
}

BXPreference::BXPreference() = default;

void BXPreference::Load(const std::string& iniPath) {
  using kov::platform::profileInt;
  using kov::platform::profileString;
  auto listener = std::move(renderSizeChanged);
  *this = BXPreference{};  // also clears an earlier refusal
  renderSizeChanged = std::move(listener);
  // A value out of range is refused, naming its key, and its default stays in force.
  auto refuse = [this](const std::string& cause) {
    if (_refusal.empty()) _refusal = cause;
    kov::platform::traceFormat("Terrain parameters refused: %s", cause.c_str());
  };
  char range[96];
  std::snprintf(range, sizeof range, " is not a number from %g to %g", kLowestScale, kHighestScale);
  const std::string scale = profileString("Terrain", "PlaneScalePR", "1.2411389", iniPath, 255);
  if (!scale.empty()) {
    if (const auto v = parseScale(scale))
      planeScale = planeScale2 = *v;
    else
      refuse("brix.ini [Terrain] PlaneScalePR=" + scale + range);
  }
  const std::string stretch = profileString("Terrain", "HeightStretchFactorPR", " 9.2575", iniPath, 255);
  if (!stretch.empty()) {
    if (const auto v = parseScale(stretch))
      heightStretch = *v;
    else
      refuse("brix.ini [Terrain] HeightStretchFactorPR=" + stretch + range);
  }
  const MachineProbes& probes = machineProbes();
  physicalMemoryMB = static_cast<unsigned>(probes.physicalMemoryBytes() >> 20);
  speedTestMs = probes.speedTestMilliseconds();
  cpuClass = cpuSpeedClass(speedTestMs);
  kov::platform::traceFormat("Test Time = %d", speedTestMs);
  kov::platform::traceFormat("CPU speed = %d", cpuClass);
  const int seaLevel = profileInt("Terrain", "SeaLevelPR", 20342, iniPath);
  const double base = static_cast<double>(seaLevel) / heightStretch;
  if (std::isfinite(base) && std::fabs(base) <= kLargestSeaLevelBase) {
    seaLevelBase = static_cast<float>(base);
  } else {
    refuse("brix.ini [Terrain] SeaLevelPR=" + std::to_string(seaLevel) + " over HeightStretchFactorPR gives a sea-level base beyond " +
           std::to_string(static_cast<int>(kLargestSeaLevelBase)));
  }
  // Read within the world's size (kGridSize columns at the plane scale in force).
  const auto readShift = [&](const char* key, std::int32_t fallback, std::int32_t& shift) {
    const int value = profileInt("Terrain", key, fallback, iniPath);
    shift = fallback;
    if (std::fabs(static_cast<double>(value) / planeScale) <= kGridSize) {
      shift = value;
      return;
    }
    char cause[192];
    std::snprintf(cause, sizeof cause, "brix.ini [Terrain] %s=%d over PlaneScalePR %g is beyond the grid's %d columns",
                  key, value, static_cast<double>(planeScale), static_cast<int>(kGridSize));
    refuse(cause);
  };
  readShift("DataXShiftPR", -166850, xShift);
  readShift("DataYShiftPR", 1043780, yShift);
}

GridTransform BXPreference::gridTransform() const {
  return {planeScale, planeScale2, kov::platform::floatToInt<std::int32_t>(seaLevelBase).value_or(0), xShift, yShift};
}

void BXPreference::ApplyRecord(const ViewRecord& record) {
  views[static_cast<std::size_t>(currentView)] = record;
  viewWord1 = record[1];
  viewWord0 = record[0];
  viewWord3 = record[3];
  terrainDetail = record[8];
  switch (terrainDetail) {
    case 1: streamDetail = 1; raycasterDetail = 1; renderScaleLevel = 4; farDistance = 26000.0f; break;
    case 2: streamDetail = 2; raycasterDetail = 2; renderScaleLevel = 3; farDistance = 28000.0f; break;
    case 3: streamDetail = 3; raycasterDetail = 3; renderScaleLevel = 2; farDistance = 29000.0f; break;
    case 5:
    case 6: streamDetail = 5; raycasterDetail = 5; renderScaleLevel = 1; farDistance = 31000.0f; break;
    default: streamDetail = 4; raycasterDetail = 4; renderScaleLevel = 1; farDistance = 30000.0f; break;
  }
  RecomputeRenderSize();
  farDistanceGrid = farDistance / planeScale;
  if (SetViewRectangle({record[6], record[7], record[6] + record[4], record[7] + record[5]})) _viewRectangleChanged = true;
  kov::platform::traceFormat("Test Time = %d", speedTestMs);
  kov::platform::traceFormat("CPU speed = %d", cpuClass);
}

void BXPreference::StoreViewRecord(int view, const ViewRecord& record) {
  if (view < 0 || view > 1) return;
  if (view == currentView) {
    ApplyRecord(record);
  } else {
    views[static_cast<std::size_t>(view)] = record;
  }
}

void BXPreference::SelectView(int view) {
  if (view < 0 || view > 1) return;
  currentView = view;
  ApplyRecord(views[static_cast<std::size_t>(view)]);
}

void BXPreference::SetSurfaceSize(int width, int height) {
  surfaceWidth = width;
  surfaceHeight = height;
}

void BXPreference::RecomputeRenderSize() {
  static const float factors[] = {1.0f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
  const float factor = (renderScaleLevel >= 2 && renderScaleLevel <= 6) ? factors[renderScaleLevel] : 1.0f;
  renderWidth = static_cast<int>(static_cast<float>(viewWidth) * factor) & 0xFFFFC;
  renderHeight = static_cast<int>(static_cast<float>(viewHeight) * factor);
  if (renderSizeChanged) renderSizeChanged(renderWidth, renderHeight);
}

float BXPreference::SetFieldOfView(float degrees) {
  if (degrees > 89.0f) degrees = 89.0f;
  fieldOfView = degrees;
  const double half = degrees * kPi / 360.0;
  const double width = renderWidth > 0 ? renderWidth : 1;
  effectiveFieldOfView = static_cast<float>(2.0 * std::atan(std::tan(half) * (1024.0 / width)) * 180.0 / kPi);
  return effectiveFieldOfView;
}

bool BXPreference::SetViewRectangle(const ViewRect& rect) {
  const int width = (rect.right - rect.left) & ~7;
  const int height = rect.bottom - rect.top;
  if (viewLeft == rect.left && viewTop == rect.top && viewWidth == width && viewHeight == height) return false;
  viewLeft = rect.left;
  viewTop = rect.top;
  viewWidth = width;
  viewHeight = height;
  RecomputeRenderSize();
  ViewRecord& record = views[static_cast<std::size_t>(currentView)];
  record[4] = width;
  record[5] = height;
  record[6] = rect.left;
  record[7] = rect.top;
  return true;
}

void BXPreference::FillMachineDefaults(ViewRecord& record, int hw) const {
  record[9] = record[10] = hw ? 3 : 1;
  record[1] = record[13] = hw;
  record[3] = 1;
  record[4] = 640;
  record[5] = 480;
  record[6] = 0;
  record[7] = 0;
  if (physicalMemoryMB < 60 || hw == 0) {
    record[8] = 1;
  } else {
    switch (cpuClass) {
      case 200: record[8] = 1; break;
      case 233: record[8] = 3; break;
      case 266:
      case 300: record[8] = 4; break;
      default: record[8] = 5; break;
    }
  }
}

BXPreference& terrainPreferences() {
  static BXPreference preferences = [] {
    BXPreference p;
    p.Load(kov::platform::resolvePath("brix.ini"));
    return p;
  }();
  return preferences;
}

