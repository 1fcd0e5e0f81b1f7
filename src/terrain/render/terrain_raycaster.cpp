#include "terrain/render/terrain_raycaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace terrain {
namespace {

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

std::int32_t interpolate(std::int32_t a, std::int32_t b, int k, int n) {
  return clampToInt32(a + static_cast<std::int64_t>(k) * (static_cast<std::int64_t>(b) - a) / n);
}

}  // namespace

TerrainRaycaster::TerrainRaycaster(TerrainBlockSource& source, const LodTable& lod, TerrainCamera& camera,
                                   EyeHeightOffset& eyeOffset, const ProjectionFrame& projection)
    : source_(source), lod_(lod), camera_(camera), eyeOffset_(eyeOffset), projection_(projection) {
  rows_.reserve(kMaxRows);
}

void TerrainRaycaster::SetDetail(int detail) { detail_ = std::clamp(detail, 0, 9); }

void TerrainRaycaster::SetupView() { projection_.ComputeRotatedRectangle(camera_.roll, rectangle_); }

RayResult TerrainRaycaster::CastRay(float sx, float sy) const { return CastRay(sx, sy, settings_); }

RayResult TerrainRaycaster::CastRay(float sx, float sy, const RaycasterSettings& settings) const {
  RayResult result;
  const int ceiling = static_cast<int>(4500.0f / settings.heightPlaneScale + settings.seaLevelBase);
  const int far = static_cast<int>(settings.farDistance);
  const Vec3 eye = camera_.position();
  const Vec3 fwd = camera_.forward();
  const float ch = camera_.cosHeading, sh = camera_.sinHeading, cp = camera_.cosPitch, sp = camera_.sinPitch;
  const std::int64_t ex = fixedFromFloat(eye.x * 1024.0);
  const std::int64_t ez = fixedFromFloat(eye.z * 1024.0);
  const std::int64_t eh = fixedFromFloat((eye.y - static_cast<float>(eyeOffset_.active())) * 1024.0);
  const float a = -(sx * ch) - sp * sh * sy;
  const float b = sy * cp;
  const float c = sx * sh - sp * ch * sy;
  const float f = projection_.focal;
  float dx = f * fwd.x + a, dh = f * fwd.y + b, dz = f * fwd.z + c;
  const float largest = std::max({std::fabs(dx), std::fabs(dh), std::fabs(dz)});
  if (!(largest > 1e-6f)) return result;
  const std::int64_t rx = static_cast<std::int64_t>(dx / largest * 1024.0f);
  const std::int64_t rh = static_cast<std::int64_t>(dh / largest * 1024.0f);
  const std::int64_t rz = static_cast<std::int64_t>(dz / largest * 1024.0f);
  std::int64_t t = 0;
  for (;;) {
    const std::int64_t px = ex + t * rx, ph = eh + t * rh, pz = ez + t * rz;
    const std::int64_t rayHeight = ph >> 10;
    std::int64_t step;
    if (rayHeight <= ceiling) {
      const int terrain = source_.heightAtLevel(clampToInt32(px >> 10), clampToInt32(pz >> 10), 3);
      const std::int64_t d = rayHeight - terrain;
      if (d < 1) {
        result.hit = true;
        result.column = static_cast<float>(px) / 1024.0f;
        result.row = static_cast<float>(pz) / 1024.0f;
        result.height = static_cast<float>(ph) / 1024.0f;
        return result;
      }
      step = std::max<std::int64_t>((d >> 2) + (t >> 9) + 2, 1);
    } else {
      step = rayHeight - ceiling + 50;
    }
    if (t + step > far) {
      const std::int64_t fx = ex + far * rx, fz = ez + far * rz;
      result.column = static_cast<float>(fx) / 1024.0f;
      result.row = static_cast<float>(fz) / 1024.0f;
      result.height = static_cast<float>(source_.heightAtLevel(clampToInt32(fx >> 10), clampToInt32(fz >> 10), 3));
      return result;
    }
    t += step;
  }
}

int TerrainRaycaster::SampleSegment(std::int32_t aColumn, std::int32_t aRow, std::int32_t deltaColumn,
                                    std::int32_t deltaRow, int start, int stride, int count, int level,
                                    std::uint16_t* heights, Rgb8* colours) {
  constexpr int kMaxAttempts = 16;
  for (int attempt = 0;; ++attempt) {
    const bool lastAttempt = attempt + 1 >= kMaxAttempts;
    const std::uint8_t* block = nullptr;
    int blockLevel = level;
    std::int64_t blockColumn = INT64_MIN, blockRow = INT64_MIN;
    bool restart = false;
    for (int i = 0; i < count; ++i) {
      const std::int64_t index = start + static_cast<std::int64_t>(i) * stride;
      const std::int32_t u = clampToInt32(aColumn + index * deltaColumn);
      const std::int32_t v = clampToInt32(aRow + index * deltaRow);
      const std::int64_t bc = u >> (level + 17), br = v >> (level + 17);
      if (!block || bc != blockColumn || br != blockRow) {
        blockLevel = level;
        block = source_.blockAt(u >> 10, v >> 10, &blockLevel);
        blockLevel = std::clamp(blockLevel, 0, 15);
        if (blockLevel != level && !lastAttempt) {
          level = blockLevel;  // a coarser level answered: the whole segment uses it
          restart = true;
          break;
        }
        blockColumn = bc;
        blockRow = br;
      }
      const int sample = blockSampleIndex(u, v, blockLevel);
      heights[i] = blockRawHeight(block, sample);
      if (colours) {
        const std::uint8_t* c = block + 3 * static_cast<std::size_t>(sample);
        colours[i] = {c[0], c[1], c[2]};
      }
    }
    if (!restart) return level;
  }
}

TerrainRaycaster::Projection TerrainRaycaster::ProjectAt(float column, float row, float height) const {
  Projection p;
  const float dX = column - eye_.x, dH = height - eye_.y, dZ = row - eye_.z;
  float depth = dX * forward_.x + dH * forward_.y + dZ * forward_.z;
  if (depth < 0.1f) depth = 0.1f;
  p.depth = depth;
  const float s = projection_.focal / depth;
  const float bracket = (dH - depth * forward_.y) * s * cosPitch_ -
                        sinHeading_ * sinPitch_ * (dX - depth * forward_.x) * s -
                        cosHeading_ * sinPitch_ * (dZ - depth * forward_.z) * s;
  const float offsetRows = 400.0f - bracket - 1.0f -
                           (static_cast<float>(eyeOffset_.active()) - height) * s * cosPitch_;
  p.offset = fixedFromFloat(static_cast<double>(offsetRows) * 65536.0);
  p.slope = fixedFromFloat(static_cast<double>(s * cosPitch_ / settings_.heightStretch) * 65536.0);
  return p;
}

void TerrainRaycaster::FillContour(float column, float row, float height, TerrainRow& record) const {
  const float dX = column - eye_.x, dH = height - eye_.y, dZ = row - eye_.z;
  const float distance = std::sqrt(dX * dX + dH * dH + dZ * dZ);
  record.distance = clampToInt32(fixedFromFloat(distance));
  const Projection p = ProjectAt(column, row, height);
  record.depth = clampToInt32(fixedFromFloat(dX * forward_.x + dH * forward_.y + dZ * forward_.z));
  const float s = projection_.focal / p.depth;
  const float halfWidth = static_cast<float>(kVirtualWidth) / (2.0f * s);
  record.aColumn = clampToInt32(fixedFromFloat((column + halfWidth * cosHeading_) * 1024.0));
  record.aRow = clampToInt32(fixedFromFloat((row - halfWidth * sinHeading_) * 1024.0));
  record.bColumn = clampToInt32(fixedFromFloat((column - halfWidth * cosHeading_) * 1024.0));
  record.bRow = clampToInt32(fixedFromFloat((row + halfWidth * sinHeading_) * 1024.0));
  record.projectionOffset = p.offset;
  record.projectionSlope = p.slope;
  record.level = lod_.Lookup(distance);
  Haze(record);
  record.firstX = rectangle_.leftmost.x;
  record.lastX = contourLastX(rectangle_);
}

void TerrainRaycaster::Haze(TerrainRow& record) const {
  record.smoothing = (parameter_ == 0 || parameter_ == 2) ? 0 : 1;
  int f = 256;
  if (settings_.hazeWord != 0) {
    const float d = std::max(static_cast<float>(record.distance), 0.0f);
    const float far = static_cast<float>(farLimit_);
    const float k = 0.6f * far;
    float value = 0.0f;
    if (far > 0.0f) {
      value = d >= k ? 128.0f * std::exp(-2.5f * (d - k) / (0.4f * far))
                     : 128.0f * (2.0f - std::exp(-2.4f * (k - d) / k));
    }
    f = std::max(static_cast<int>(value), 0);
  }
  const int a = settings_.hazeAmount & 0xFF;
  record.weight = (f * a) >> 8;
  const int fog[3] = {settings_.hazeColour.r, settings_.hazeColour.g, settings_.hazeColour.b};
  const int sky[3] = {settings_.skyColour.r, settings_.skyColour.g, settings_.skyColour.b};
  for (int c = 0; c < 3; ++c) record.haze[static_cast<std::size_t>(c)] = ((fog[c] * (256 - a) * f) >> 8) + (256 - f) * sky[c];
  if (f < 30) record.smoothing = 0;
  if (record.smoothing) {
    for (auto& h : record.haze) h *= 4;
  }
}

int TerrainRaycaster::BuildFrame(const RaycasterSettings& settings) {
  settings_ = settings;
  runTolerance_ = 4;
  runBudget_ = 320;
  farLimit_ = static_cast<int>(std::clamp(settings.farDistance, 0.0f, 1.0e6f));
  const DetailRow& d = kDetailTable[std::clamp(detail_, 1, 5) - 1];
  columnStep_ = d.columnStep;
  rows_.clear();
  rowListFull_ = false;
  sampledColumns_ = 0;
  contourLowestRow_ = 0;
  SetupView();
  const Vec3 camera = camera_.position();
  eyeOffset_.Apply(camera_, source_.streamedHeight(static_cast<int>(camera.x), static_cast<int>(camera.z)));
  forward_ = camera_.forward();
  eye_ = camera_.position();
  cosPitch_ = camera_.cosPitch;
  sinPitch_ = camera_.sinPitch;
  cosHeading_ = camera_.cosHeading;
  sinHeading_ = camera_.sinHeading;
  spacing_ = d.spacing - 0.15f * (1.0f - cosPitch_);
  rowFactor_ = static_cast<std::int32_t>(d.rowFactor * 1024.0f) + static_cast<std::int32_t>(-(1.0f - cosPitch_) * 0.18f * 1024.0f);
  Sweep();
  if (!rows_.empty()) {
    nearLevel_ = lod_.Lookup(static_cast<float>(rows_.front().distance));
    farLevel_ = lod_.Lookup(static_cast<float>(rows_.back().distance));
    source_.setFrameLevels(nearLevel_, farLevel_);
  }
  eyeOffset_.Remove(camera_);
  return static_cast<int>(rows_.size());
}

bool TerrainRaycaster::Sweep() {
  const int left = rectangle_.leftmost.x - kCentreX;
  const int right = rectangle_.rightmost.x - kCentreX;
  const int span = right - left;
  if (span <= 0 || columnStep_ <= 0) return false;
  sampledColumns_ = std::min(span / columnStep_, kMaxSampledColumns);
  const int n = sampledColumns_;
  if (n <= 0) return false;
  const float sy = static_cast<float>(kCentreY - rectangle_.bottommost.y);
  const RayResult start = CastRay(0.0f, sy);
  bool anyHit = start.hit;
  int nearest = 0;
  for (int k = 0; k < 10; ++k) {
    const RayResult r = CastRay(static_cast<float>(left + k * (span / 10)), sy);
    if (!r.hit) continue;
    anyHit = true;
    nearest = std::min(nearest, static_cast<int>((r.row - start.row) * cosHeading_ + (r.column - start.column) * sinHeading_));
  }
  if (!anyHit) return false;
  const float startOffset = static_cast<float>(nearest - 2);
  float column = start.column + startOffset * sinHeading_;
  float row = start.row + startOffset * cosHeading_;
  float height = start.height + static_cast<float>(eyeOffset_.active());
  const int firstX = rectangle_.leftmost.x;
  const int lastX = contourLastX(rectangle_);
  const int far = farLimit_;

  // Samples the current contour's heights; gives the height of the next contour.
  auto sampleContour = [&]() {
    TerrainRow& c = current_;
    const std::int32_t dC = (c.bColumn - c.aColumn) >> 10, dR = (c.bRow - c.aRow) >> 10;
    // Sample i lies at frame x = firstX + step / 2 + i * step: start and stride in frame units.
    c.level = SampleSegment(c.aColumn, c.aRow, dC, dR, firstX + columnStep_ / 2, columnStep_, n, c.level,
                            rawSamples_.data(), nullptr);
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += rawSamples_[static_cast<std::size_t>(i)];
    return static_cast<float>(sum / n) / settings_.heightStretch + static_cast<float>(eyeOffset_.active());
  };

  FillContour(column, row, height, current_);
  if (current_.distance > far) return false;
  float nextHeight = sampleContour();
  for (int i = 0; i < n; ++i) {
    const int col = std::clamp((firstX + i * columnStep_) / 2, 0, kFrameWidthPixels - 1);
    horizon_[static_cast<std::size_t>(i)] = rectangle_.bottomRow(col);
    covered_[static_cast<std::size_t>(i)] = 0;
  }
  for (;;) {
    const int step = static_cast<int>(static_cast<float>(current_.distance) / (150.0f * spacing_) + 1.0f);
    contourStep_ = step;
    column += static_cast<float>(step) * sinHeading_;
    row += static_cast<float>(step) * cosHeading_;
    height = nextHeight;
    contourHeight_ = height;
    std::swap(previous_, current_);
    FillContour(column, row, height, current_);
    if (current_.distance > far) return true;
    nextHeight = sampleContour();

    // Visible spans.
    const std::int32_t minimumRows =
        static_cast<std::int32_t>(((static_cast<std::int64_t>(static_cast<int>(static_cast<float>(step) * settings_.planeScale)) *
                                    rowFactor_ / 1000) >> 10) + 1);
    int lowest = INT32_MIN;
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const std::int32_t y = projectedRow(current_.projectionOffset, current_.projectionSlope, rawSamples_[ui]);
      projected_[ui] = y;
      const std::int64_t d = static_cast<std::int64_t>(horizon_[ui]) - y;
      if (d <= 0 && covered_[ui]) {
        runLength_[ui] = minimumRows;
      } else {
        runLength_[ui] = clampToInt32(std::min(((2 + d) * rowFactor_) >> 10, d));
      }
      lowest = std::max(lowest, y);
    }
    contourLowestRow_ = lowest;
    const bool lastContour = lowest < rectangle_.topmost.y - 5;

    // Runs of columns with similar row counts.
    int previousEnd = firstX;
    int i = 0;
    bool stop = false;
    while (i < n && !stop) {
      const std::int32_t length = runLength_[static_cast<std::size_t>(i)];
      if (length <= 0) {
        ++i;
        continue;
      }
      int runStart = columnStep_ * i + firstX;
      if (runStart > previousEnd) runStart -= columnStep_;
      std::int32_t rows = length;
      int count = 1;
      std::int64_t variation = 0;
      int j = i + 1;
      int runEnd = lastX;
      bool closed = false;
      for (; j < n; ++j) {
        const std::int32_t next = runLength_[static_cast<std::size_t>(j)];
        const std::int64_t diff = static_cast<std::int64_t>(rows) - next;
        if (diff >= 0) {
          variation += diff;
        } else {
          variation -= diff * count;
        }
        if (std::llabs(diff) < runTolerance_ && columnStep_ * variation < runBudget_) {
          ++count;
          rows = std::max(rows, next);
        } else {
          runEnd = columnStep_ * j + firstX + (next < 0 ? columnStep_ : 0);
          closed = true;
          break;
        }
      }
      if (rows > 0) {
        if (static_cast<int>(rows_.size()) + rows < kMaxRows) {
          if (!EmitRun(rows, runStart, runEnd)) return true;
        } else {
          rowListFull_ = true;
          stop = true;
        }
      }
      previousEnd = runEnd;
      if (!closed) break;
      i = j;
    }
    if (rowListFull_) return true;

    // Horizon update.
    for (int k = 0; k < n; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      const int col = std::clamp((firstX + k * columnStep_) / 2, 0, kFrameWidthPixels - 1);
      const int topRow = (rectangle_.columns[static_cast<std::size_t>(col)].top + 4) >> 10;
      if (projected_[uk] < horizon_[uk]) {
        if (projected_[uk] < topRow) {
          horizon_[uk] = -10000;
          covered_[uk] = 0;
        } else {
          horizon_[uk] = projected_[uk];
          covered_[uk] = 1;
        }
      } else {
        covered_[uk] = 0;
      }
    }
    if (lastContour) return true;
  }
}

bool TerrainRaycaster::EmitRun(int n, int firstX, int lastX) {
  const TerrainRow& p = previous_;
  TerrainRow c = current_;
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
    const float midColumn = (static_cast<float>(r.aColumn) + static_cast<float>(r.bColumn)) / 2048.0f;
    const float midRow = (static_cast<float>(r.aRow) + static_cast<float>(r.bRow)) / 2048.0f;
    const Projection proj = ProjectAt(midColumn, midRow, contourHeight_);
    r.projectionOffset = proj.offset;
    r.projectionSlope = proj.slope;
    r.depth = clampToInt32(fixedFromFloat(proj.depth));
    if (r.distance > farLimit_) return false;
    rows_.push_back(r);
  }
  TerrainRow record = current_;
  record.firstX = firstX;
  record.lastX = lastX;
  rows_.push_back(record);
  return true;
}

void TerrainRaycaster::SkyLine(int* horizonRow, int* extraRows) const {
  const float far = static_cast<float>(farLimit_);
  const int dXi = static_cast<int>(far * forward_.x), dZi = static_cast<int>(far * forward_.z);
  if (std::abs(dXi) + std::abs(dZi) < 1000) {
    *horizonRow = 1600;
    *extraRows = 0;
    return;
  }
  const float dX = far * forward_.x, dZ = far * forward_.z;
  const float dH = static_cast<float>(eyeOffset_.offset()) + settings_.seaLevelBase - eye_.y;
  float depth = dX * forward_.x + dH * forward_.y + dZ * forward_.z;
  if (depth < 1.0f) depth = 1.0f;
  const float s = projection_.focal / depth;
  const float up = (-sinPitch_ * sinHeading_ * dX + cosPitch_ * dH - sinPitch_ * cosHeading_ * dZ) * s;
  const int offset = static_cast<int>(std::lround(std::clamp(up, -1.0e6f, 1.0e6f)));
  int row = kCentreY - offset + 1;
  *extraRows = std::max(0, contourLowestRow_ - row + 10);
  *horizonRow = std::min(row, 1600);
}

int TerrainRaycaster::Silhouette(float h, std::vector<SilhouetteVertex>& vertices, Vec3* lowPoint,
                                 Vec3* highPoint) const {
  vertices.clear();
  if (rows_.empty()) return 1;
  if (!(h > 0.0f)) h = 0.0f;
  int horizonRow = 0, extra = 0;
  SkyLine(&horizonRow, &extra);
  const int bottom = std::min(horizonRow + 15 - static_cast<int>(h * -0.008571428f), 799);
  const int n = sampledColumns_;
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (horizon_[static_cast<std::size_t>(i)] > 0) {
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
  const float leftX = static_cast<float>(rectangle_.leftmost.x), rightX = static_cast<float>(rectangle_.rightmost.x);
  float v = static_cast<float>(horizon_[static_cast<std::size_t>(first)]) + 3.0f;
  push(leftX, static_cast<float>(bottom));
  push(leftX, v);
  // Two vertices per column and four at the ends: thin the columns to stay within the array.
  const int columns = n - first - 1;
  const int pairsAvailable = (kMaxSilhouetteVertices - 4) / 2;
  const int stride = columns > pairsAvailable ? (columns + pairsAvailable - 1) / pairsAvailable : 1;
  int lowest = INT32_MAX, highest = INT32_MIN;
  for (int i = first + 1; i < n; ++i) {
    const std::int32_t hz = horizon_[static_cast<std::size_t>(i)];
    if (hz > 0) {
      v = static_cast<float>(hz) + 3.0f;
      lowest = std::min(lowest, hz);
      highest = std::max(highest, hz);
    }
    if ((i - first - 1) % stride == 0 || i == n - 1) {
      if (static_cast<int>(vertices.size()) + 4 > kMaxSilhouetteVertices) continue;
      const float x = static_cast<float>(columnStep_ * i) + leftX + 5.0f;
      push(x, static_cast<float>(bottom));
      push(x, v);
    }
  }
  push(rightX, static_cast<float>(bottom));
  push(rightX, v);
  auto pointFor = [&](int frameRow) {
    const float dy = static_cast<float>(kCentreY - frameRow);
    const float f = projection_.focal;
    Vec3 p;
    p.x = eye_.x + f * forward_.x + dy * (-sinPitch_ * sinHeading_);
    p.y = eye_.y - static_cast<float>(eyeOffset_.offset()) + f * forward_.y + dy * cosPitch_;
    p.z = eye_.z + f * forward_.z + dy * (-sinPitch_ * cosHeading_);
    return p;
  };
  if (lowest != INT32_MAX) {
    if (lowPoint) *lowPoint = pointFor(lowest);
    if (highPoint) *highPoint = pointFor(highest);
  }
  return 1;
}

}  // namespace terrain
