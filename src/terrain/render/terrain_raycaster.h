// The software terrain raycaster: a sweep of depth contours in front of the camera, nearest
// first, that turns the visible terrain into row records for the row rasteriser, and single
// rays from the eye through a frame point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terrain/engine/lod_table.h"
#include "terrain/render/projection_frame.h"
#include "terrain/render/terrain_block_source.h"
#include "terrain/render/terrain_camera.h"

namespace terrain {

inline constexpr int kMaxRows = 4096;
inline constexpr int kMaxSampledColumns = 350;
inline constexpr int kMaxSilhouetteVertices = 100;

// One row of terrain to rasterise: a segment of the grid (fixed point, 10 fraction bits),
// the frame x range it fills and its projection (16 fraction bits), distance, level, haze.
struct TerrainRow {
  std::int32_t bColumn = 0, bRow = 0;  // end point B (frame x 1023)
  std::int32_t aColumn = 0, aRow = 0;  // end point A (frame x 0)
  std::int32_t firstX = 0, lastX = 0;  // frame units
  std::int64_t projectionOffset = 0;   // frame row of raw height 0, times 65536
  std::int64_t projectionSlope = 0;    // frame rows per raw height sample, times 65536
  std::int32_t distance = 0;
  std::int32_t depth = 0;
  std::int32_t level = 0;
  std::int32_t weight = 0;
  std::array<std::int32_t, 3> haze{};
  std::int32_t smoothing = 0;
};

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};

// What a frame of the raycaster takes from the preferences and the colour sets.
struct RaycasterSettings {
  float farDistance = 25000.0f;  // the far limit (truncated)
  float planeScale = 1.0f;       // S
  float heightPlaneScale = 1.0f; // S2
  float seaLevelBase = 0.0f;
  float heightStretch = 12.0f;
  int hazeWord = 1;  // 0 turns the distance haze off
  Rgb8 hazeColour;   // F
  Rgb8 skyColour;    // K
  int hazeAmount = 255;
};

struct RayResult {
  bool hit = false;
  float column = 0, row = 0, height = 0;  // grid units
};

struct SilhouetteVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  std::uint32_t colour = 0xFF000000u, specular = 0xFF000000u;
  float u = 0, v = 0;
};

class TerrainRaycaster {
 public:
  TerrainRaycaster(TerrainBlockSource& source, const LodTable& lod, TerrainCamera& camera, EyeHeightOffset& eyeOffset,
                   const ProjectionFrame& projection);

  void SetDetail(int detail);
  int detail() const { return detail_; }
  void SetParameter(int parameter) { parameter_ = parameter; }
  int parameter() const { return parameter_; }

  // Recomputes the rotated rectangle for the camera roll.
  void SetupView();
  // One frame: set-up, eye-height offset, contour sweep; returns the number of rows.
  int BuildFrame(const RaycasterSettings& settings);

  // A ray through frame point (sx, sy), relative to the centre, y up.
  RayResult CastRay(float sx, float sy) const;
  RayResult CastRay(float sx, float sy, const RaycasterSettings& settings) const;

  // The sky line of the last frame: the horizon row and the extra row count.
  void SkyLine(int* horizonRow, int* extraRows) const;

  // The terrain silhouette of the last frame (at most kMaxSilhouetteVertices vertices),
  // in frame units; 1 when built or when there were no rows, 0 when no column shows sky.
  int Silhouette(float cameraHeightAboveSea, std::vector<SilhouetteVertex>& vertices, Vec3* lowPoint,
                 Vec3* highPoint) const;

  const std::vector<TerrainRow>& rows() const { return rows_; }
  const RotatedRectangle& rectangle() const { return rectangle_; }
  int columnStep() const { return columnStep_; }
  int sampledColumns() const { return sampledColumns_; }
  const std::array<std::int32_t, kMaxSampledColumns>& horizons() const { return horizon_; }
  int lastContourLowestRow() const { return contourLowestRow_; }
  int nearLevel() const { return nearLevel_; }
  int farLevel() const { return farLevel_; }
  bool rowListFilled() const { return rowListFull_; }
  const RaycasterSettings& settings() const { return settings_; }

  // Samples raw heights (and colours) along a row segment: sample i lies at
  // a + (start + i) * delta (fixed point). The block level may be raised by the source;
  // the level used is returned.
  int SampleSegment(std::int32_t aColumn, std::int32_t aRow, std::int32_t deltaColumn, std::int32_t deltaRow, int start,
                    int stride, int count, int level, std::uint16_t* heights, Rgb8* colours);

 private:
  struct Projection {
    std::int64_t offset = 0, slope = 0;
    float depth = 0;
  };
  Projection ProjectAt(float column, float row, float height) const;
  void FillContour(float column, float row, float height, TerrainRow& record) const;
  void Haze(TerrainRow& record) const;
  bool Sweep();
  bool EmitRun(int rows, int firstX, int lastX);

  TerrainBlockSource& source_;
  const LodTable& lod_;
  TerrainCamera& camera_;
  EyeHeightOffset& eyeOffset_;
  const ProjectionFrame& projection_;
  RaycasterSettings settings_;
  RotatedRectangle rectangle_;

  int detail_ = 4;
  int parameter_ = 3;
  int columnStep_ = 22;
  float spacing_ = 0.4f;
  std::int32_t rowFactor_ = 563;
  int runTolerance_ = 4;
  int runBudget_ = 320;
  int farLimit_ = 25000;
  int sampledColumns_ = 0;
  float contourHeight_ = 0;
  int contourStep_ = 0;
  int contourLowestRow_ = 0;
  bool rowListFull_ = false;
  int nearLevel_ = 0, farLevel_ = 11;

  TerrainRow previous_, current_;
  std::array<std::int32_t, kMaxSampledColumns> horizon_{};
  std::array<std::int32_t, kMaxSampledColumns> covered_{};
  std::array<std::int32_t, kMaxSampledColumns> projected_{};
  std::array<std::int32_t, kMaxSampledColumns> runLength_{};
  std::array<std::uint16_t, kMaxSampledColumns> rawSamples_{};
  std::vector<TerrainRow> rows_;

  Vec3 forward_, eye_;
  float cosPitch_ = 1, sinPitch_ = 0, cosHeading_ = 1, sinHeading_ = 0;
};

}  // namespace terrain
