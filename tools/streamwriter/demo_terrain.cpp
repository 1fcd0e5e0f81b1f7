/*
 * Defines the demo world as functions of position, with no stored map: the same point and feature
 * size give the same result on every call. Hashed gradient noise is summed in octaves by fbm,
 * naturalHeight shapes it into hills, valleys and coast, and heightAt flattens the ground around
 * the runways. groundColour and groundKind read the same runway, coast and forest functions, so
 * that what is seen matches what is reported. The airfield table underlies all of it, and helpers
 * find an airfield's axis by its place in that table.
 */
#include "streamwriter/demo_terrain.h"

#include <algorithm>
#include <cmath>

namespace demoterrain {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Turns a lattice point and seed into 32 well-mixed bits. Negative coordinates wrap to large
// unsigned values and work like the others. Changing a constant changes the whole landscape.
std::uint32_t hash(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    (static_cast<std::uint64_t>(seed) << 32);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// Its first and second derivatives are zero at 0 and 1, so noise cells join without visible
// creases.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The gradients at lattice points: one of 16 directions on the unit circle.
const std::array<std::array<double, 2>, 16> kGradients = [] {
  std::array<std::array<double, 2>, 16> d{};
  for (int i = 0; i < 16; ++i) d[static_cast<std::size_t>(i)] = {std::cos(i * kPi / 8 + 0.2), std::sin(i * kPi / 8 + 0.2)};
  return d;
}();

double gradientDot(std::int64_t ix, std::int64_t iy, std::uint32_t seed, double dx, double dy) {
  const auto& g = kGradients[hash(ix, iy, seed) & 15];
  return g[0] * dx + g[1] * dy;
}

// Smooth gradient noise, about [-1, 1].
double noise(double x, double y, std::uint32_t seed) {
  // Floor, not a cast, so that cells left of zero are as wide as the rest and tx and ty stay from
  // 0 to below 1.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  const double tx = x - fx, ty = y - fy;
  const double u = fade(tx), v = fade(ty);
  const double a = gradientDot(ix, iy, seed, tx, ty), b = gradientDot(ix + 1, iy, seed, tx - 1, ty);
  const double c = gradientDot(ix, iy + 1, seed, tx, ty - 1), d = gradientDot(ix + 1, iy + 1, seed, tx - 1, ty - 1);
  const double top = a + (b - a) * u, bottom = c + (d - c) * u;
  // With unit gradients the blend reaches about 0.707 at a cell's centre, and 1.4 stretches that
  // to about 0.99. At the lattice points themselves the noise is zero.
  return 1.4 * (top + (bottom - top) * v);
}

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Octaves whose wavelength stays above the feature size, at most 10.
int octavesFor(double wavelength, double featureMetres) {
  if (featureMetres <= 0.0) return 10;
  int n = 1;
  while (n < 10 && wavelength / double(1 << n) > featureMetres) ++n;
  return n;
}

struct Fbm {
  double smooth;  // ordinary fractal sum
  double ridged;  // sum of ridges (1 - |octave|)
};

// Each octave has half the wavelength and half the weight of the one before. Dividing by the
// summed weights keeps smooth within about -1 to 1 and ridged within about 0 to 1, however many
// octaves are used.
Fbm fbm(double x, double y, double wavelength, double featureMetres, std::uint32_t seed) {
  const int octaves = octavesFor(wavelength, featureMetres);
  double f = 1.0 / wavelength, amplitude = 1.0, sum = 0.0, ridge = 0.0, norm = 0.0;
  // Each octave is turned against the last so no lattice direction shows through.
  constexpr double kTurnCos = 0.8, kTurnSin = 0.6;
  for (int i = 0; i < octaves; ++i) {
    const double n = noise(x * f, y * f, seed + static_cast<std::uint32_t>(i) * 101u);
    // 0.8 and 0.6 are the cosine and sine of one angle, so the turn leaves lengths, and with them
    // the wavelengths, unchanged. Both new values need the old x, hence the temporary.
    const double turned = x * kTurnCos - y * kTurnSin;
    y = x * kTurnSin + y * kTurnCos;
    x = turned;
    sum += n * amplitude;
    ridge += (1.0 - std::fabs(n)) * amplitude;
    norm += amplitude;
    f *= 2.0;
    amplitude *= 0.5;
  }
  return {sum / norm, ridge / norm};
}

struct RunwayAxis {
  double sinHeading, cosHeading;
};

// Computed once, because the height of each sample needs these sines and cosines. The entries
// follow the order of airfields().
const std::array<RunwayAxis, 3>& runwayAxes() {
  static const std::array<RunwayAxis, 3> axes = [] {
    std::array<RunwayAxis, 3> a{};
    for (std::size_t i = 0; i < a.size(); ++i) {
      const double heading = airfields()[i].yaw * kPi / 180.0;
      a[i] = {std::sin(heading), std::cos(heading)};
    }
    return a;
  }();
  return axes;
}

// Finds the index from the address, so the argument must be a reference into airfields() itself; a
// copy of an Airfield would give a meaningless index.
const RunwayAxis& axisOf(const Airfield& a) { return runwayAxes()[static_cast<std::size_t>(&a - airfields().data())]; }

// Along-runway and across-runway coordinates of a point relative to the reference point.
void runwayFrame(const Airfield& a, double x, double y, double& along, double& across) {
  const RunwayAxis& axis = axisOf(a);
  const double dx = x - a.x, dy = y - a.y;
  along = dx * axis.sinHeading + dy * axis.cosHeading;
  across = dx * axis.cosHeading - dy * axis.sinHeading;
}

// Distance from a point to the runway's centre line segment (a large value far away).
double runwayDistance(const Airfield& a, double x, double y) {
  constexpr double kReach = kBlendRadius + kRunwayLength;
  // A cheap way out for distant points. kReach is larger than kBlendRadius, so heightAt treats
  // them as untouched by this airfield.
  if (std::fabs(x - a.x) > kReach || std::fabs(y - a.y) > kReach) return kReach;
  double along, across;
  runwayFrame(a, x, y, along, across);
  // Beside the runway the clamp changes nothing and the distance is across alone; past an end it
  // is measured to that end point.
  const double clamped = std::clamp(along, -kRunwayBehind, kRunwayLength - kRunwayBehind);
  const double off = along - clamped;
  return std::sqrt(off * off + across * across);
}

// Returns whether the point is on the runway. The apron lies beside it and is reported through its
// flag while the result is false, so callers must check both.
bool onRunway(const Airfield& a, double x, double y, bool& marking, bool& apron) {
  marking = apron = false;
  if (std::fabs(x - a.x) > kRunwayLength || std::fabs(y - a.y) > kRunwayLength) return false;
  double along, across;
  runwayFrame(a, x, y, along, across);
  apron = along > 300.0 && along < 700.0 && across > 80.0 && across < 230.0;
  const bool runway = along >= -kRunwayBehind && along <= kRunwayLength - kRunwayBehind &&
                      std::fabs(across) <= kRunwayWidth / 2;
  // The centre line is 2 m wide with 30 m dashes in every 60 m, counted from the runway's start;
  // the edge lines are 1.5 m wide.
  marking = runway && ((std::fabs(across) < 1.0 && std::fmod(along + kRunwayBehind, 60.0) < 30.0) ||
                       std::fabs(across) > kRunwayWidth / 2 - 1.5);
  return runway;
}

// Inland distance in metres: positive on land, negative at sea; the sea lies north-east.
double inlandDistance(double x, double y) {
  // 0.6 and 0.8 form a unit vector, so c is in metres. The straight coast lies 5000 m beyond the
  // point given here, which is also Birch's position, and the noise bends it by up to about 3000
  // m.
  const double c = 0.6 * (x - 356404.0) + 0.8 * (y - 602402.0) - 5000.0 + 3000.0 * noise(x / 15000.0, y / 15000.0, 7);
  return -c;
}

double naturalHeight(double x, double y, double featureMetres) {
  const double d = inlandDistance(x, y);
  // Beyond 400 m out the shore blend below would return this same slope, so the noise can be
  // skipped. The ground crosses zero 200 m out and sinks 1 m per 100 m, down to -300.
  if (d < -400.0) return std::max(-300.0, 2.0 + d * 0.01);
  const double base = 30.0 + 500.0 * smoothstep(0.0, 200000.0, d);
  const double amplitude = 60.0 + 1300.0 * smoothstep(0.0, 150000.0, d);
  const Fbm hills = fbm(x, y, 24000.0, featureMetres, 11);
  const double mountains = smoothstep(-0.2, 0.5, noise(x / 70000.0, y / 70000.0, 17));
  // Squaring sharpens the ridges; where ridged is under about 0.59 the term turns negative and
  // lowers the ground between them.
  double h = base + amplitude * (0.5 * hills.smooth + mountains * (hills.ridged * hills.ridged - 0.35));
  // River valleys: where a broad noise crosses zero the ground sinks to a valley floor.
  const double river = std::fabs(noise(x / 40000.0 + 13.1, y / 40000.0 - 7.3, 23) +
                                  0.15 * noise(x / 6000.0, y / 6000.0, 29));
  const double floor = base * 0.35;
  // Near the zero line only a fifth of the height above the valley floor remains: 500 m over a
  // floor of 100 m becomes 180 m. From 0.25 outwards the ground is unchanged.
  h = floor + (h - floor) * (0.2 + 0.8 * smoothstep(0.03, 0.25, river));
  h = std::max(h, 3.0);
  // Down to the beach near the coast and into the sea beyond it.
  const double shore = smoothstep(0.0, 5000.0, d);
  const double coastal = 2.0 + d * 0.01;
  // At the coast this gives exactly 2 m, and from 5000 m inland the full height h.
  return coastal + (h - coastal) * shore;
}

}  // namespace

// Heights outside the 16-bit range are held at 0 or 65535. The truncated base must match the one
// in metresFromRawHeight, or heights would shift on the way back.
std::uint16_t rawHeightFromMetres(double metres) {
  const double base = std::trunc(kSeaLevelRaw / kHeightStretch);
  const double raw = (metres / kPlaneScale + base) * kHeightStretch;
  return static_cast<std::uint16_t>(std::clamp(std::lround(raw), 0l, 65535l));
}

double metresFromRawHeight(std::uint16_t raw) {
  const double base = std::trunc(kSeaLevelRaw / kHeightStretch);
  return (raw / kHeightStretch - base) * kPlaneScale;
}

// The runway axes and the distances in heightAt are held in arrays of three and matched by index,
// so a further airfield means changing those sizes too.
const std::array<Airfield, 3>& airfields() {
  static const std::array<Airfield, 3> list{{
      {"Alder", 312984.0, 500459.0, 59.0, 90.0},
      {"Birch", 356404.0, 602402.0, 28.0, 270.0},
      {"Cedar", 317439.0, 411135.0, 579.0, 230.0},
  }};
  return list;
}

void runwayEnds(const Airfield& a, double& startX, double& startY, double& endX, double& endY) {
  const double heading = a.yaw * kPi / 180.0;
  startX = a.x - kRunwayBehind * std::sin(heading);
  startY = a.y - kRunwayBehind * std::cos(heading);
  endX = startX + kRunwayLength * std::sin(heading);
  endY = startY + kRunwayLength * std::cos(heading);
}

double heightAt(double x, double y, double featureMetres) {
  std::array<double, 3> distance{};
  for (std::size_t i = 0; i < distance.size(); ++i) {
    distance[i] = runwayDistance(airfields()[i], x, y);
    // Inside the flat radius the feature size plays no part, so the levels agree on the ground
    // around a runway.
    if (distance[i] < kFlatRadius) return airfields()[i].z;  // the flat ground around a runway
  }
  double h = naturalHeight(x, y, featureMetres);
  for (std::size_t i = 0; i < distance.size(); ++i) {
    const Airfield& a = airfields()[i];
    // Starts at the airfield's height at the flat radius and reaches the natural height at the
    // blend radius, so there is no step at either.
    if (distance[i] < kBlendRadius) h = a.z + (h - a.z) * smoothstep(kFlatRadius, kBlendRadius, distance[i]);
  }
  return h;
}

namespace {

double forestMask(double x, double y, double featureMetres) {
  // The limit of 40 m stops at seven octaves, the shortest about 78 m, so that woods do not break
  // up into specks.
  return fbm(x, y, 5000.0, std::max(featureMetres, 40.0), 31).smooth;
}

// A central difference over 40 m, taken from heights in full detail; it costs four calls of
// heightAt.
double slopeAt(double x, double y) {
  constexpr double e = 20.0;
  const double dx = heightAt(x + e, y) - heightAt(x - e, y);
  const double dy = heightAt(x, y + e) - heightAt(x, y - e);
  return std::sqrt(dx * dx + dy * dy) / (2 * e);
}

bool forestAt(double x, double y, double height, double slope, double featureMetres) {
  for (const Airfield& a : airfields())
    if (runwayDistance(a, x, y) < kFlatRadius) return false;
  // The noise comes last because it is the costliest test and the others often settle the answer.
  return height > 8.0 && height < 1300.0 && slope < 0.45 && forestMask(x, y, featureMetres) > 0.18;
}

// Adding 0.5 after the clamp rounds to the nearest value; 255.5 still truncates to 255.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

Rgb mix(Rgb a, Rgb b, double t) {
  return {channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t), channel(a.b + (b.b - a.b) * t)};
}

}  // namespace

// The order decides: runway and apron come before water, and forest is tested last because its
// slope needs four more heights.
GroundKind groundKind(double x, double y) {
  bool marking = false, apron = false;
  for (const Airfield& a : airfields())
    if (onRunway(a, x, y, marking, apron) || apron) return GroundKind::Runway;
  const double h = heightAt(x, y);
  if (h < 0.0) return GroundKind::Water;
  if (forestAt(x, y, h, slopeAt(x, y), 0.0)) return GroundKind::Forest;
  return GroundKind::Open;
}

Rgb groundColour(double x, double y, double height, double slope, double featureMetres) {
  for (const Airfield& a : airfields()) {
    bool marking = false, apron = false;
    if (onRunway(a, x, y, marking, apron)) return marking ? Rgb{225, 225, 220} : Rgb{72, 72, 76};
    if (apron) return Rgb{118, 116, 110};
  }
  // A little per-point grain so the ground does not look painted.
  const double grain = (hash(static_cast<std::int64_t>(std::floor(x / 3)), static_cast<std::int64_t>(std::floor(y / 3)), 5) &
                        15) - 7.5;
  if (height < 0.0) {
    // The sea darkens down to 120 m: a depth of 60 m gives the halfway colour 26, 75, 121.
    const double depth = std::min(1.0, -height / 120.0);
    return mix(Rgb{40, 110, 150}, Rgb{12, 40, 92}, depth);
  }
  // The distance limit keeps low, level valley floors further inland from being painted as sand.
  if (height < 6.0 && slope < 0.2 && inlandDistance(x, y) < 2500.0) return Rgb{channel(198 + grain), channel(184 + grain), channel(134 + grain)};
  const double fields = noise(x / 1800.0, y / 1800.0, 41);
  Rgb ground = mix(Rgb{84, 124, 56}, Rgb{150, 142, 78}, smoothstep(0.1, 0.6, fields));
  ground = mix(ground, Rgb{118, 116, 70}, smoothstep(250.0, 700.0, height));
  // The layers are painted in order. Forest replaces the fields outright, and the rock and snow
  // after it can still cover it.
  if (forestAt(x, y, height, slope, featureMetres)) ground = mix(Rgb{38, 78, 36}, Rgb{44, 70, 44}, smoothstep(300.0, 900.0, height));
  // The stronger of steepness and altitude decides how much rock shows, so a cliff is bare even
  // low down.
  ground = mix(ground, Rgb{128, 118, 104}, std::max(smoothstep(0.3, 0.7, slope), smoothstep(850.0, 1250.0, height)));
  ground = mix(ground, Rgb{236, 236, 242}, smoothstep(1350.0, 1600.0, height));
  return {channel(ground.r + grain), channel(ground.g + grain), channel(ground.b + grain)};
}

}  // namespace demoterrain
