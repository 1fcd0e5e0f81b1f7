/*
 * Builds the list of terrain rows for one frame by walking contours, lines across the view, from
 * near to far. BuildFrame stores the settings, lifts the camera, caches its axes and runs Sweep,
 * which finds the nearest visible ground with CastRay, samples heights along each contour with
 * SampleSegment and projects them against a horizon kept per sampled column. Where a contour rises
 * above that horizon, EmitRun adds records interpolated from the previous contour. SkyLine and
 * Silhouette then read the horizon, eye and axes the last BuildFrame left behind, so they need it
 * to have run first.
 */
#include "terrain/render/terrain_raycaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/checked_number.h"

namespace {

// A smaller columnStep (frame units) samples more columns, a larger spacing puts contours closer
// together, and rowFactor is the share of newly visible frame rows that get a record of their own.
struct DetailRow {
  int columnStep;
  float spacing;
  float rowFactor;
};

constexpr DetailRow kDetailTable[5] = {
    {25, 0.32f, 0.46f}, {25, 0.36f, 0.48f}, {25, 0.38f, 0.50f}, {22, 0.40f, 0.55f}, {16, 0.58f, 0.68f}};

std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Drops the fraction. The bounds keep the conversion to 64 bits defined and leave room for later
// sums; a non-finite value becomes 0.
std::int64_t fixedFromFloat(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -1.0e15, 1.0e15));
}

// The frame row of a raw height on a row record: (offset - raw * slope) >> 16.
std::int32_t projectedRow(std::int64_t offset, std::int64_t slope, std::uint16_t raw) {
  return clampToInt32((offset - static_cast<std::int64_t>(raw) * slope) >> 16);
}

// The end of a contour's frame x range. The rasteriser fills a run's pixel columns from its
// first x / 2 up to, but not including, its last x / 2, both rounded down to even; ending the
// contour four units past the rectangle keeps the rectangle's rightmost pixel column inside
// that range (a view rolled by exactly 90 or 180 degrees shows it).
int contourLastX(const RotatedRectangle& rect) { return rect.rightmost.x + 4; }

// Step k of n from a to b, so n must not be 0: interpolate(100, 200, 1, 4) is 125. The product is
// taken in 64 bits because b - a alone can exceed 32.
std::int32_t interpolate(std::int32_t a, std::int32_t b, int k, int n) {
  return clampToInt32(a + static_cast<std::int64_t>(k) * (static_cast<std::int64_t>(b) - a) / n);
}

}  // namespace

TerrainRaycaster::TerrainRaycaster(TerrainBlockSource& source, const LodTable& lod, TerrainCamera& camera,
                                   EyeHeightOffset& eyeOffset, const ProjectionFrame& projection)
    : _source(source), _lod(lod), _camera(camera), _eyeOffset(eyeOffset), _projection(projection) {
  // One contour more than the loop limit, because Sweep stores the first contour before its loop
  // starts counting.
  _rows.reserve(kMaxRows);
  _contours.reserve(kMaxContours + 1);
}

// Accepts 0 to 9, but BuildFrame folds this onto five table entries: 0 acts like 1, and 6 to 9 act
// like 5.
void TerrainRaycaster::SetDetail(int detail) { _detail = std::clamp(detail, 0, 9); }

void TerrainRaycaster::SetupView() { _projection.ComputeRotatedRectangle(_camera.roll, _rectangle); }

RayResult TerrainRaycaster::CastRay(float sx, float sy) const { return CastRay(sx, sy, _settings); }

// Marches a ray through the frame point sx to the right of and sy above the centre until it
// reaches the ground or the far distance. Positions are fixed point with 10 fraction bits, and t
// counts steps of one grid unit along the ray's largest axis.
RayResult TerrainRaycaster::CastRay(float sx, float sy, const RaycasterSettings& settings) const {
  RayResult result;
  // Both terms come from brix.ini.
  const int ceiling = kov::platform::floatToInt<int>(4500.0f / settings.heightPlaneScale + settings.seaLevelBase, INT32_MIN,
                                                     INT32_MAX, kov::platform::OutOfRange::kClamp)
                          .value_or(0);
  const int far = static_cast<int>(settings.farDistance);
  const Vec3 eye = _camera.position();
  const Vec3 fwd = _camera.forward();
  const float ch = _camera.cosHeading, sh = _camera.sinHeading, cp = _camera.cosPitch, sp = _camera.sinPitch;
  const std::int64_t ex = fixedFromFloat(eye.x * 1024.0);
  const std::int64_t ez = fixedFromFloat(eye.z * 1024.0);
  // The source's heights know nothing of the eye offset, so it is taken off the eye before the two
  // are compared.
  const std::int64_t eh = fixedFromFloat((eye.y - static_cast<float>(_eyeOffset.active())) * 1024.0);
  // Adds sy times the camera's up axis and subtracts sx times matrix row 0, since that row points
  // to the left of the frame.
  const float a = -(sx * ch) - sp * sh * sy;
  const float b = sy * cp;
  const float c = sx * sh - sp * ch * sy;
  const float f = _projection.focal;
  float dx = f * fwd.x + a, dh = f * fwd.y + b, dz = f * fwd.z + c;
  const float largest = std::max({std::fabs(dx), std::fabs(dh), std::fabs(dz)});
  // With no usable direction the division below would fail, so the result goes back with its
  // defaults.
  if (!(largest > 1e-6f)) return result;
  // Scales the largest component to 1024: a direction of (512, -256, 0) becomes (1024, -512, 0).
  const std::int64_t rx = static_cast<std::int64_t>(dx / largest * 1024.0f);
  const std::int64_t rh = static_cast<std::int64_t>(dh / largest * 1024.0f);
  const std::int64_t rz = static_cast<std::int64_t>(dz / largest * 1024.0f);
  std::int64_t t = 0;
  for (;;) {
    const std::int64_t px = ex + t * rx, ph = eh + t * rh, pz = ez + t * rz;
    const std::int64_t rayHeight = ph >> 10;
    std::int64_t step;
    if (rayHeight <= ceiling) {
      const int terrain = _source.heightAtLevel(clampToInt32(px >> 10), clampToInt32(pz >> 10), 3);
      const std::int64_t d = rayHeight - terrain;
      if (d < 1) {
        result.hit = true;
        result.column = static_cast<float>(px) / 1024.0f;
        result.row = static_cast<float>(pz) / 1024.0f;
        result.height = static_cast<float>(ph) / 1024.0f;
        return result;
      }
      // Strides grow with the clearance above the ground and with distance: 100 units up at t =
      // 1024 gives 25 + 2 + 2 = 29. A hit can therefore lie somewhat below the surface, more so
      // far away.
      step = std::max<std::int64_t>((d >> 2) + (t >> 9) + 2, 1);
    } else {
      // Above the ceiling no height is looked up. A step changes the ray's height by at most one
      // unit, so this stride ends no more than 50 units below the ceiling.
      step = rayHeight - ceiling + 50;
    }
    // A miss still reports a place: the ray's point at the far distance, with the terrain height
    // there and hit left unset. Sweep relies on that when its centre ray misses.
    if (t + step > far) {
      const std::int64_t fx = ex + far * rx, fz = ez + far * rz;
      result.column = static_cast<float>(fx) / 1024.0f;
      result.row = static_cast<float>(fz) / 1024.0f;
      result.height = static_cast<float>(_source.heightAtLevel(clampToInt32(fx >> 10), clampToInt32(fz >> 10), 3));
      return result;
    }
    t += step;
  }
}

namespace {

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// How many steps from pos stay in its cell of 2^bits (1 at least; INT64_MAX for no step).
std::int64_t stepsInCell(std::int64_t pos, std::int64_t step, int bits) {
  // The count includes pos itself. With 10 bits, pos 800 and step 100 give 3 (800, 900, 1000), as
  // 1100 lies in the next cell; pos 1100 and step -30 also give 3 (1100, 1070, 1040). The right
  // shift rounds down, so negative positions find their cell too.
  if (step > 0) {
    const std::int64_t boundary = ((pos >> bits) + 1) * (std::int64_t{1} << bits);
    return (boundary - pos + step - 1) / step;
  }
  if (step < 0) {
    const std::int64_t boundary = (pos >> bits) * (std::int64_t{1} << bits);
    return (pos - boundary) / -step + 1;
  }
  return INT64_MAX;
}

// Colours come first in a block, three bytes a sample, then the 16-bit heights. The fourth byte
// copied with a colour belongs to whatever follows it. memcpy is needed because these offsets need
// not be aligned.
void readSample(const std::uint8_t* block, int sample, std::uint16_t* height, std::uint32_t* colour) {
  std::memcpy(height, block + kColourBytes + 2 * static_cast<std::size_t>(sample), 2);
  // Four bytes from the colour: the byte after the last colour is the first height byte.
  if (colour) std::memcpy(colour, block + 3 * static_cast<std::size_t>(sample), 4);
}

}  // namespace

// Reads count samples on the line from a to b, sample i at a + (b - a) * (start + i * stride) /
// 2^shift, in 1/1024 grid units. With shift 10, start 12, stride 25 and a span of 2048, sample 1
// lies 74 past a. Results go to index i even when sampleBegin is above 0, and entries outside
// sampleBegin..sampleEnd stay untouched; a negative sampleEnd means count. Returns the level
// finally used, which callers must keep in place of the one they asked for.
int TerrainRaycaster::SampleSegment(std::int32_t aColumn, std::int32_t aRow, std::int32_t bColumn, std::int32_t bRow,
                                    int shift, int start, int stride, int count, int level, std::uint16_t* heights,
                                    std::uint32_t* colours, int sampleBegin, int sampleEnd) {
  constexpr int kMaxAttempts = 16;
  shift = std::clamp(shift, 0, 16);
  if (count <= 0) return level;
  sampleEnd = sampleEnd < 0 ? count : std::min(sampleEnd, count);
  sampleBegin = std::clamp(sampleBegin, 0, sampleEnd);
  // Positions carry `shift` fraction bits, so the steps add up without rounding.
  const std::int64_t spanColumn = static_cast<std::int64_t>(bColumn) - aColumn;
  const std::int64_t spanRow = static_cast<std::int64_t>(bRow) - aRow;
  const std::int64_t stepColumn = spanColumn * stride, stepRow = spanRow * stride;
  const std::int64_t firstColumn = static_cast<std::int64_t>(aColumn) * (std::int64_t{1} << shift) + spanColumn * start;
  const std::int64_t firstRow = static_cast<std::int64_t>(aRow) * (std::int64_t{1} << shift) + spanRow * start;
  // Positions inside the int range at both ends stay inside it all along the segment, and
  // then the samples of one block form one run of steps that can be found without testing
  // every sample.
  const std::int64_t lastColumn = firstColumn + stepColumn * (count - 1), lastRow = firstRow + stepRow * (count - 1);
  const bool direct = fitsInt32(firstColumn >> shift) && fitsInt32(lastColumn >> shift) && fitsInt32(firstRow >> shift) &&
                      fitsInt32(lastRow >> shift);
  for (int attempt = 0;; ++attempt) {
    // Each change of level starts the whole line again so that its samples share one level. The
    // sixteenth attempt accepts whatever level each block has, which bounds the loop.
    const bool lastAttempt = attempt + 1 >= kMaxAttempts;
    bool restart = false;
    if (direct && level >= 0 && level <= 15) {
      // A sample spans 2^level grid units and a block 128 samples, hence 7 bits more than the 10
      // fraction bits; at level 0 a block is 128 grid units wide.
      const int blockBits = shift + level + 17;
      for (int i = 0; i < count;) {
        const std::int64_t column = firstColumn + stepColumn * i, row = firstRow + stepRow * i;
        int blockLevel = level;
        const std::uint8_t* block =
            _source.blockAt(static_cast<std::int32_t>(column >> shift) >> 10, static_cast<std::int32_t>(row >> shift) >> 10, &blockLevel);
        blockLevel = std::clamp(blockLevel, 0, 15);
        if (blockLevel != level && !lastAttempt) {
          level = blockLevel;  // a coarser level answered: the whole segment uses it
          restart = true;
          break;
        }
        // The run ends where the line first leaves the block in either direction. It is at least
        // 1, so i always advances.
        const std::int64_t run =
            std::min({static_cast<std::int64_t>(count - i), stepsInCell(column, stepColumn, blockBits), stepsInCell(row, stepRow, blockBits)});
        const int end = i + static_cast<int>(run);
        // The window can miss this run altogether; from is then not below to and the inner loop
        // does nothing.
        const int from = std::max(i, sampleBegin), to = std::min(end, sampleEnd);
        const int sampleBits = shift + blockLevel + 10;
        std::int64_t c = firstColumn + stepColumn * from, r = firstRow + stepRow * from;
        for (int k = from; k < to; ++k, c += stepColumn, r += stepRow) {
          const int sample = static_cast<int>((((r >> sampleBits) & TerrainBlockView::kLast) << kTileShift) +
                                              ((c >> sampleBits) & TerrainBlockView::kLast));
          readSample(block, sample, heights + k, colours ? colours + k : nullptr);
        }
        i = end;
      }
    } else {
      const std::uint8_t* block = nullptr;
      int blockLevel = level;
      std::int64_t blockColumn = INT64_MIN, blockRow = INT64_MIN;
      std::int64_t column = firstColumn, row = firstRow;
      // Positions that may leave the int range are clamped one by one, so the block is checked at
      // each sample and asked for again when its cell changes.
      for (int i = 0; i < count; ++i, column += stepColumn, row += stepRow) {
        const std::int32_t u = clampToInt32(column >> shift);
        const std::int32_t v = clampToInt32(row >> shift);
        const std::int64_t bc = u >> (level + 17), br = v >> (level + 17);
        if (!block || bc != blockColumn || br != blockRow) {
          blockLevel = level;
          block = _source.blockAt(u >> 10, v >> 10, &blockLevel);
          blockLevel = std::clamp(blockLevel, 0, 15);
          if (blockLevel != level && !lastAttempt) {
            level = blockLevel;
            restart = true;
            break;
          }
          blockColumn = bc;
          blockRow = br;
        }
        if (i < sampleBegin || i >= sampleEnd) continue;
        readSample(block, TerrainBlockView::fixedSampleIndex(u, v, blockLevel), heights + i, colours ? colours + i : nullptr);
      }
    }
    if (!restart) return level;
  }
}

// Gives the line that turns a raw height into a frame row at this point's depth, for projectedRow.
// With focal 512 and depth 256 a unit of height spans 2 rows; for a level view, eye and height at
// 100, no eye offset and a stretch of 1, the offset is 399 + 200 = 599 rows and raw 100 lands on
// row 399.
TerrainRaycaster::Projection TerrainRaycaster::ProjectAt(float column, float row, float height) const {
  Projection p;
  const float dX = column - _eye.x, dH = height - _eye.y, dZ = row - _eye.z;
  float depth = dX * _forward.x + dH * _forward.y + dZ * _forward.z;
  // Keeps the scale finite for points beside or behind the eye.
  if (depth < 0.1f) depth = 0.1f;
  p.depth = depth;
  const float s = _projection.focal / depth;
  // The part of the point's offset that lies along the camera's up axis, in frame rows above the
  // centre.
  const float bracket = (dH - depth * _forward.y) * s * _cosPitch -
                        _sinHeading * _sinPitch * (dX - depth * _forward.x) * s -
                        _cosHeading * _sinPitch * (dZ - depth * _forward.z) * s;
  const float offsetRows = 400.0f - bracket - 1.0f -
                           (static_cast<float>(_eyeOffset.active()) - height) * s * _cosPitch;
  // Shifted from the given height to raw height 0, whose place in the lifted scene is the active
  // eye offset. Both values carry 16 fraction bits, which projectedRow shifts out.
  p.offset = fixedFromFloat(static_cast<double>(offsetRows) * 65536.0);
  p.slope = fixedFromFloat(static_cast<double>(s * _cosPitch / _settings.heightStretch) * 65536.0);
  return p;
}

// Fills a whole record for the line through this point at right angles to the heading. The ends a
// and b are where the frame's left and right edges, x = 0 and x = 1024, meet the line at this
// depth: focal 512 and depth 256 put them 256 grid units either side. The level comes from the
// straight distance, not the depth.
void TerrainRaycaster::FillContour(float column, float row, float height, TerrainRow& record) const {
  const float dX = column - _eye.x, dH = height - _eye.y, dZ = row - _eye.z;
  const float distance = std::sqrt(dX * dX + dH * dH + dZ * dZ);
  record.distance = clampToInt32(fixedFromFloat(distance));
  const Projection p = ProjectAt(column, row, height);
  record.depth = clampToInt32(fixedFromFloat(dX * _forward.x + dH * _forward.y + dZ * _forward.z));
  const float s = _projection.focal / p.depth;
  const float halfWidth = static_cast<float>(kVirtualWidth) / (2.0f * s);
  record.aColumn = clampToInt32(fixedFromFloat((column + halfWidth * _cosHeading) * 1024.0));
  record.aRow = clampToInt32(fixedFromFloat((row - halfWidth * _sinHeading) * 1024.0));
  record.bColumn = clampToInt32(fixedFromFloat((column - halfWidth * _cosHeading) * 1024.0));
  record.bRow = clampToInt32(fixedFromFloat((row + halfWidth * _sinHeading) * 1024.0));
  record.projectionOffset = p.offset;
  record.projectionSlope = p.slope;
  record.level = _lod.Lookup(distance);
  Haze(record);
  record.firstX = _rectangle.leftmost.x;
  record.lastX = contourLastX(_rectangle);
}

// Splits 256 parts between record.weight, the haze colour and the sky colour: f = 128 and a = 192
// give 96, 32 and 128. The haze entries hold the last two already multiplied by their colours.
void TerrainRaycaster::Haze(TerrainRow& record) const {
  record.smoothing = (_parameter == 0 || _parameter == 2) ? 0 : 1;
  int f = 256;
  if (_settings.hazeWord != 0) {
    const float d = std::max(static_cast<float>(record.distance), 0.0f);
    const float far = static_cast<float>(_farLimit);
    const float k = 0.6f * far;
    float value = 0.0f;
    if (far > 0.0f) {
      // Both curves give 128 at 60 percent of the far distance, so they join without a jump. Close
      // to the eye f is about 244, at the far limit about 10.
      value = d >= k ? 128.0f * std::exp(-2.5f * (d - k) / (0.4f * far))
                     : 128.0f * (2.0f - std::exp(-2.4f * (k - d) / k));
    }
    f = std::max(static_cast<int>(value), 0);
  }
  const int a = _settings.hazeAmount & 0xFF;
  record.weight = (f * a) >> 8;
  const int fog[3] = {_settings.hazeColour.r, _settings.hazeColour.g, _settings.hazeColour.b};
  const int sky[3] = {_settings.skyColour.r, _settings.skyColour.g, _settings.skyColour.b};
  for (int c = 0; c < 3; ++c) record.haze[static_cast<std::size_t>(c)] = ((fog[c] * (256 - a) * f) >> 8) + (256 - f) * sky[c];
  if (f < 30) record.smoothing = 0;
  // The smoothing flag and the fourfold haze scale belong together; EmitRun converts between the
  // two scales when neighbouring contours differ.
  if (record.smoothing) {
    for (auto& h : record.haze) h *= 4;
  }
}

// Returns the number of rows, near to far. The settings are stored first because the ray,
// projection and haze code read the member.
int TerrainRaycaster::BuildFrame(const RaycasterSettings& settings) {
  _settings = settings;
  _runTolerance = 4;
  _runBudget = 320;
  _farLimit = static_cast<int>(std::clamp(settings.farDistance, 0.0f, 1.0e6f));
  const DetailRow& d = kDetailTable[std::clamp(_detail, 1, 5) - 1];
  _columnStep = d.columnStep;
  _rows.clear();
  _contours.clear();
  _rowListFull = false;
  _sampledColumns = 0;
  _contourLowestRow = 0;
  _contourCount = 0;
  SetupView();
  const Vec3 camera = _camera.position();
  // Must come before _eye is cached, so that all projections use the lifted eye; the ground height
  // is looked up at the unlifted position.
  _eyeOffset.Apply(_camera, _source.streamedHeight(static_cast<int>(camera.x), static_cast<int>(camera.z)));
  _forward = _camera.forward();
  _eye = _camera.position();
  _cosPitch = _camera.cosPitch;
  _sinPitch = _camera.sinPitch;
  _cosHeading = _camera.cosHeading;
  _sinHeading = _camera.sinHeading;
  // A steep view spaces contours wider and emits fewer rows. At detail 1 and 60 degrees of pitch,
  // spacing falls from 0.32 to 0.245 and the row factor from 471 to 379; spacing stays positive
  // even straight down, which the step division in Sweep needs.
  _spacing = d.spacing - 0.15f * (1.0f - _cosPitch);
  _rowFactor = static_cast<std::int32_t>(d.rowFactor * 1024.0f) + static_cast<std::int32_t>(-(1.0f - _cosPitch) * 0.18f * 1024.0f);
  Sweep();
  if (!_rows.empty()) {
    _nearLevel = _lod.Lookup(static_cast<float>(_rows.front().distance));
    _farLevel = _lod.Lookup(static_cast<float>(_rows.back().distance));
    _source.setFrameLevels(_nearLevel, _farLevel);
  }
  // Reached whatever Sweep returns, so the camera does not stay lifted. _eye keeps the lifted
  // height.
  _eyeOffset.Remove(_camera);
  return static_cast<int>(_rows.size());
}

// Walks the contours outward and keeps, per sampled column, the highest frame row reached so far.
// Rows count downwards, so visible ground has a smaller row than the horizon. Returns false when
// there is nothing to draw from.
bool TerrainRaycaster::Sweep() {
  const int left = _rectangle.leftmost.x - kCentreX;
  const int right = _rectangle.rightmost.x - kCentreX;
  const int span = right - left;
  if (span <= 0 || _columnStep <= 0) return false;
  // A span of 639 units with a step of 25 gives 25 columns; the cap keeps n within the per-column
  // arrays.
  _sampledColumns = std::min(span / _columnStep, kMaxSampledColumns);
  const int n = _sampledColumns;
  if (n <= 0) return false;
  const float sy = static_cast<float>(kCentreY - _rectangle.bottommost.y);
  const RayResult start = CastRay(0.0f, sy);
  bool anyHit = start.hit;
  int nearest = 0;
  for (int k = 0; k < 10; ++k) {
    const RayResult r = CastRay(static_cast<float>(left + k * (span / 10)), sy);
    if (!r.hit) continue;
    anyHit = true;
    // Distance along the heading relative to the centre ray. Starting from 0, it can move the
    // first contour towards the eye but not away, so ground nearer at the sides is not skipped.
    nearest = std::min(nearest, static_cast<int>((r.row - start.row) * _cosHeading + (r.column - start.column) * _sinHeading));
  }
  if (!anyHit) return false;
  const float startOffset = static_cast<float>(nearest - 2);
  float column = start.column + startOffset * _sinHeading;
  float row = start.row + startOffset * _cosHeading;
  // CastRay answers in source heights, while the projection works with the lifted ones.
  float height = start.height + static_cast<float>(_eyeOffset.active());
  const int firstX = _rectangle.leftmost.x;
  const int lastX = contourLastX(_rectangle);
  const int far = _farLimit;

  // Samples the current contour's heights; gives the height of the next contour.
  auto sampleContour = [&]() {
    TerrainRow& c = _current;
    // Sample i lies at frame x = firstX + step / 2 + i * step: start and stride in frame
    // units, 1024 of them from a to b.
    c.level = SampleSegment(c.aColumn, c.aRow, c.bColumn, c.bRow, 10, firstX + _columnStep / 2, _columnStep, n, c.level,
                            _rawSamples.data(), nullptr);
    std::int64_t sum = 0;
    // The mean height of this contour serves as the assumed height of the next one.
    for (int i = 0; i < n; ++i) sum += _rawSamples[static_cast<std::size_t>(i)];
    return static_cast<float>(sum / n) / _settings.heightStretch + static_cast<float>(_eyeOffset.active());
  };

  FillContour(column, row, height, _current);
  if (_current.distance > far) return false;
  _contours.push_back(_current);
  float nextHeight = sampleContour();
  // Each column starts at the bottom of the rotated rectangle. Frame x is halved because a pixel
  // is two units wide.
  for (int i = 0; i < n; ++i) {
    const int col = std::clamp((firstX + i * _columnStep) / 2, 0, kFrameWidthPixels - 1);
    _horizon[static_cast<std::size_t>(i)] = _rectangle.bottomRow(col);
    _covered[static_cast<std::size_t>(i)] = 0;
  }
  while (_contourCount < kMaxContours) {
    ++_contourCount;
    // The stride grows with distance: 1000 units away at a spacing of 0.32 it is 1000 / 48 + 1,
    // cut to 21. The added 1 keeps it from being 0.
    const int step = static_cast<int>(static_cast<float>(_current.distance) / (150.0f * _spacing) + 1.0f);
    _contourStep = step;
    column += static_cast<float>(step) * _sinHeading;
    row += static_cast<float>(step) * _cosHeading;
    height = nextHeight;
    _contourHeight = height;
    // The old contour must be saved before FillContour overwrites _current, since EmitRun
    // interpolates between the two.
    std::swap(_previous, _current);
    FillContour(column, row, height, _current);
    if (_current.distance > far) return true;
    nextHeight = sampleContour();
    _contours.push_back(_current);

    // Visible spans.
    const std::int32_t minimumRows =
        static_cast<std::int32_t>(((static_cast<std::int64_t>(kov::platform::floatToInt<int>(
                                        static_cast<float>(step) * _settings.planeScale, INT32_MIN, INT32_MAX,
                                        kov::platform::OutOfRange::kClamp)
                                        .value_or(0)) *
                                    _rowFactor / 1000) >> 10) + 1);
    int lowest = INT32_MIN;
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const std::int32_t y = projectedRow(_current.projectionOffset, _current.projectionSlope, _rawSamples[ui]);
      _projected[ui] = y;
      // The number of frame rows this contour gains over the horizon; zero or less means hidden.
      const std::int64_t d = static_cast<std::int64_t>(_horizon[ui]) - y;
      // A column that has just passed behind a ridge still gets a few rows for this one contour;
      // the horizon update then clears the flag.
      if (d <= 0 && _covered[ui]) {
        _runLength[ui] = minimumRows;
      } else {
        // A gain of 20 rows with a factor of 471 gives 22 * 471 >> 10 = 10 records. Taking the
        // minimum with d leaves hidden columns at zero or below, which the run search skips.
        _runLength[ui] = clampToInt32(std::min(((2 + d) * _rowFactor) >> 10, d));
      }
      lowest = std::max(lowest, y);
    }
    _contourLowestRow = lowest;
    // Even the lowest point is above the rectangle. The contour is still emitted, as its
    // interpolated rows may be visible.
    const bool lastContour = lowest < _rectangle.topmost.y - 5;

    // Runs of columns with similar row counts.
    int previousEnd = firstX;
    int i = 0;
    bool stop = false;
    while (i < n && !stop) {
      const std::int32_t length = _runLength[static_cast<std::size_t>(i)];
      if (length <= 0) {
        ++i;
        continue;
      }
      int runStart = _columnStep * i + firstX;
      // After a gap the run begins one column earlier, so it overlaps the hidden stretch before
      // it.
      if (runStart > previousEnd) runStart -= _columnStep;
      std::int32_t rows = length;
      int count = 1;
      std::int64_t variation = 0;
      int j = i + 1;
      int runEnd = lastX;
      bool closed = false;
      for (; j < n; ++j) {
        const std::int32_t next = _runLength[static_cast<std::size_t>(j)];
        // The variation is the total by which the columns fall short of the run's largest count.
        // Lengths 10, 8, 11 give 2, then 2 + 1 * 2 = 4, because a new maximum raises the shortfall
        // of both earlier columns.
        const std::int64_t diff = static_cast<std::int64_t>(rows) - next;
        if (diff >= 0) {
          variation += diff;
        } else {
          variation -= diff * count;
        }
        // Neighbours join while they differ from the maximum by less than 4 rows and the wasted
        // area stays under 320; with a step of 25 that allows a variation of 12.
        if (std::llabs(diff) < _runTolerance && _columnStep * variation < _runBudget) {
          ++count;
          rows = std::max(rows, next);
        } else {
          runEnd = _columnStep * j + firstX + (next < 0 ? _columnStep : 0);
          closed = true;
          break;
        }
      }
      if (rows > 0) {
        // EmitRun adds at most this many records, so the check before it keeps the list below its
        // limit. As contours run near to far, a full list loses the distant ones.
        if (static_cast<int>(_rows.size()) + rows < kMaxRows) {
          if (!EmitRun(rows, runStart, runEnd)) return true;
        } else {
          _rowListFull = true;
          stop = true;
        }
      }
      previousEnd = runEnd;
      if (!closed) break;
      i = j;
    }
    if (_rowListFull) return true;

    // Horizon update.
    for (int k = 0; k < n; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      const int col = std::clamp((firstX + k * _columnStep) / 2, 0, kFrameWidthPixels - 1);
      // Adds back the 4 that the stored top limit is short of, so the shift gives the true row.
      const int topRow = (_rectangle.columns[static_cast<std::size_t>(col)].top + 4) >> 10;
      if (_projected[uk] < _horizon[uk]) {
        if (_projected[uk] < topRow) {
          // Marks a column filled to the top: ordinary later rows lie far below this value and
          // yield no records, and Silhouette skips it for not being positive.
          _horizon[uk] = -10000;
          _covered[uk] = 0;
        } else {
          _horizon[uk] = _projected[uk];
          _covered[uk] = 1;
        }
      } else {
        _covered[uk] = 0;
      }
    }
    if (lastContour) return true;
  }
  return true;
}

// Adds n - 1 records between the previous contour and this one, then this contour itself:
// distances 100 and 200 with n = 4 give 125, 150, 175, 200. All share the run's x range.
bool TerrainRaycaster::EmitRun(int n, int firstX, int lastX) {
  const TerrainRow& p = _previous;
  // A copy, since the haze may be rescaled below while _current has to stay intact for the
  // contour's other runs and for the next contour.
  TerrainRow c = _current;
  // Interpolated records take the previous contour's smoothing flag: its haze scale.
  if (p.smoothing != c.smoothing) {
    for (auto& h : c.haze) h = p.smoothing ? h * 4 : h / 4;
  }
  for (int k = 1; k < n; ++k) {
    TerrainRow r;
    r.aColumn = interpolate(p.aColumn, c.aColumn, k, n);
    r.aRow = interpolate(p.aRow, c.aRow, k, n);
    r.bColumn = interpolate(p.bColumn, c.bColumn, k, n);
    r.bRow = interpolate(p.bRow, c.bRow, k, n);
    r.distance = interpolate(p.distance, c.distance, k, n);
    r.level = interpolate(p.level, c.level, k, n);
    r.weight = interpolate(p.weight, c.weight, k, n);
    for (std::size_t h = 0; h < 3; ++h) r.haze[h] = interpolate(p.haze[h], c.haze[h], k, n);
    r.smoothing = p.smoothing;
    r.firstX = firstX;
    r.lastX = lastX;
    // The midpoint of a and b, turned back into grid units. Projection is worked out anew because
    // frame rows do not change linearly with distance.
    const float midColumn = (static_cast<float>(r.aColumn) + static_cast<float>(r.bColumn)) / 2048.0f;
    const float midRow = (static_cast<float>(r.aRow) + static_cast<float>(r.bRow)) / 2048.0f;
    const Projection proj = ProjectAt(midColumn, midRow, _contourHeight);
    r.projectionOffset = proj.offset;
    r.projectionSlope = proj.slope;
    r.depth = clampToInt32(fixedFromFloat(proj.depth));
    if (r.distance > _farLimit) return false;
    _rows.push_back(r);
  }
  // Taken from _current, not from the rescaled copy, so its haze scale matches its own smoothing
  // flag.
  TerrainRow record = _current;
  record.firstX = firstX;
  record.lastX = lastX;
  _rows.push_back(record);
  return true;
}

// Finds the frame row of sea level at the far limit straight ahead, and how many rows, plus 10,
// the last contour's lowest point hangs below it.
void TerrainRaycaster::SkyLine(int* horizonRow, int* extraRows) const {
  const float far = static_cast<float>(_farLimit);
  const int dXi = static_cast<int>(far * _forward.x), dZi = static_cast<int>(far * _forward.z);
  // Looking almost straight up or down, or with a very short far distance, there is no usable
  // horizon; 1600 puts it well below the frame.
  if (std::abs(dXi) + std::abs(dZi) < 1000) {
    *horizonRow = 1600;
    *extraRows = 0;
    return;
  }
  const float dX = far * _forward.x, dZ = far * _forward.z;
  // Uses offset(), not active(): after BuildFrame the lift is gone from the camera, but _eye still
  // contains it.
  const float dH = static_cast<float>(_eyeOffset.offset()) + _settings.seaLevelBase - _eye.y;
  float depth = dX * _forward.x + dH * _forward.y + dZ * _forward.z;
  if (depth < 1.0f) depth = 1.0f;
  const float s = _projection.focal / depth;
  const float up = (-_sinPitch * _sinHeading * dX + _cosPitch * dH - _sinPitch * _cosHeading * dZ) * s;
  const int offset = static_cast<int>(std::lround(std::clamp(up, -1.0e6f, 1.0e6f)));
  // A sea level 30 rows above the centre gives row 371; with the lowest terrain at row 380,
  // extraRows is 380 - 371 + 10 = 19.
  int row = kCentreY - offset + 1;
  // A view too narrow to sample any column leaves no contour row (the lowest stays at the
  // bottom of the int range).
  *extraRows = clampToInt32(std::max<std::int64_t>(0, static_cast<std::int64_t>(_contourLowestRow) - row + 10));
  *horizonRow = std::min(row, 1600);
}

// Outlines the terrain's upper edge as pairs of a bottom and a top vertex from left to right.
// Returns 0 when no sampled column has a positive horizon, and 1 otherwise, also when there are no
// rows and the list stays empty.
int TerrainRaycaster::Silhouette(float h, std::vector<SilhouetteVertex>& vertices, Vec3* lowPoint,
                                 Vec3* highPoint) const {
  vertices.clear();
  if (_rows.empty()) return 1;
  if (!(h > 0.0f)) h = 0.0f;
  int horizonRow = 0, extra = 0;
  SkyLine(&horizonRow, &extra);
  // The bottom edge sinks slowly as h grows, 8 rows for h = 1000, and stops at the last frame row.
  const int bottom = std::min(horizonRow + 15 - static_cast<int>(h * -0.008571428f), 799);
  const int n = _sampledColumns;
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (_horizon[static_cast<std::size_t>(i)] > 0) {
      first = i;
      break;
    }
  }
  if (first < 0) return 0;
  auto push = [&](float x, float y) {
    SilhouetteVertex v;
    v.x = x;
    v.y = y;
    vertices.push_back(v);
  };
  const float leftX = static_cast<float>(_rectangle.leftmost.x), rightX = static_cast<float>(_rectangle.rightmost.x);
  // The left edge borrows the height of the first usable column. Later columns without a positive
  // horizon repeat the last good v, which avoids spikes in the outline.
  float v = static_cast<float>(_horizon[static_cast<std::size_t>(first)]) + 3.0f;
  push(leftX, static_cast<float>(bottom));
  push(leftX, v);
  // Two vertices per column and four at the ends: thin the columns to stay within the array.
  const int columns = n - first - 1;
  const int pairsAvailable = (kMaxSilhouetteVertices - 4) / 2;
  // Rounded up, so the thinned columns fit: 150 columns with room for 100 pairs would use every
  // second one.
  const int stride = columns > pairsAvailable ? (columns + pairsAvailable - 1) / pairsAvailable : 1;
  int lowest = INT32_MAX, highest = INT32_MIN;
  for (int i = first + 1; i < n; ++i) {
    const std::int32_t hz = _horizon[static_cast<std::size_t>(i)];
    if (hz > 0) {
      v = static_cast<float>(hz) + 3.0f;
      lowest = std::min(lowest, hz);
      highest = std::max(highest, hz);
    }
    if ((i - first - 1) % stride == 0 || i == n - 1) {
      // Asks for four free places: this pair and the closing pair at the right edge.
      if (static_cast<int>(vertices.size()) + 4 > kMaxSilhouetteVertices) continue;
      const float x = static_cast<float>(_columnStep * i) + leftX + 5.0f;
      push(x, static_cast<float>(bottom));
      push(x, v);
    }
  }
  push(rightX, static_cast<float>(bottom));
  push(rightX, v);
  // A point one focal length ahead of the eye and dy along the up axis, on the line of sight
  // through that row at the frame's centre. The offset is removed, so the height is on the
  // source's scale.
  auto pointFor = [&](int frameRow) {
    const float dy = static_cast<float>(kCentreY - frameRow);
    const float f = _projection.focal;
    Vec3 p;
    p.x = _eye.x + f * _forward.x + dy * (-_sinPitch * _sinHeading);
    p.y = _eye.y - static_cast<float>(_eyeOffset.offset()) + f * _forward.y + dy * _cosPitch;
    p.z = _eye.z + f * _forward.z + dy * (-_sinPitch * _cosHeading);
    return p;
  };
  // The smallest row is the highest place on screen, so lowPoint lies above highPoint there. If no
  // column after the first had a positive horizon, neither point is written.
  if (lowest != INT32_MAX) {
    if (lowPoint) *lowPoint = pointFor(lowest);
    if (highPoint) *highPoint = pointFor(highest);
  }
  return 1;
}

