// The demo world's terrain as a function of the world point: heights, ground colours and
// ground kinds (water, runway, forest), the three home airfields and the conversion to the
// terrain grid. The stream file, the terrain-type map and the settings files are all written
// from this one description, so they agree.
#pragma once

#include <array>
#include <cstdint>

namespace demoterrain {

// The brix.ini [Terrain] values the demo world is written for.
inline constexpr double kPlaneScale = 1.2411389;    // "PlaneScalePR": metres per grid unit
inline constexpr double kHeightStretch = 9.2575;    // "HeightStretchFactorPR"
inline constexpr int kSeaLevelRaw = 20342;          // "SeaLevelPR"
inline constexpr int kDataXShift = -166850;         // "DataXShiftPR"
inline constexpr int kDataYShift = 1043780;         // "DataYShiftPR"

// The world rectangle in grid units (full-resolution stream samples), [x0, x1) x [y0, y1).
inline constexpr int kWorldGridX0 = 262144;
inline constexpr int kWorldGridY0 = 262144;
inline constexpr int kWorldGridX1 = 524288;
inline constexpr int kWorldGridY1 = 524288;

// Grid and world coordinates: X = (x - XS) / S, Z = (YS - y) / S.
inline double gridXFromWorld(double x) { return (x - kDataXShift) / kPlaneScale; }
inline double gridZFromWorld(double y) { return (kDataYShift - y) / kPlaneScale; }
inline double worldXFromGrid(double gridX) { return gridX * kPlaneScale + kDataXShift; }
inline double worldYFromGrid(double gridZ) { return kDataYShift - gridZ * kPlaneScale; }

// The stored 16-bit height of a height in metres above sea level, and back: a stored value
// divided by the stretch factor is a grid height H = z / S + B, B the truncated sea-level base.
std::uint16_t rawHeightFromMetres(double metres);
double metresFromRawHeight(std::uint16_t raw);

struct Airfield {
  const char* name;  // the KOV.ibx [BlueTeam] key prefix: "Alder", "Birch", "Cedar"
  double x, y, z;    // reference point (the start of the take-off run), metres
  double yaw;        // runway heading in degrees from north toward east
};
const std::array<Airfield, 3>& airfields();

inline constexpr double kRunwayLength = 3000.0;
inline constexpr double kRunwayWidth = 50.0;
inline constexpr double kRunwayBehind = 200.0;   // runway behind the reference point
inline constexpr double kFlatRadius = 2500.0;    // perfectly flat around the runway
inline constexpr double kBlendRadius = 20000.0;  // back to the natural terrain
// The two ends of the runway (the start lies kRunwayBehind behind the reference point); the
// fine stream levels cover the runway between them.
void runwayEnds(const Airfield& airfield, double& startX, double& startY, double& endX, double& endY);

enum class GroundKind { Open, Water, Runway, Forest };

struct Rgb {
  std::uint8_t r, g, b;
};

// Height in metres above sea level; featureMetres drops the detail finer than it (the
// sample spacing of a coarse level), 0 keeps all.
double heightAt(double x, double y, double featureMetres = 0.0);
// Kind and colour of the ground at a point (slope from the height around it).
GroundKind groundKind(double x, double y);
Rgb groundColour(double x, double y, double height, double slope, double featureMetres = 0.0);

}  // namespace demoterrain
