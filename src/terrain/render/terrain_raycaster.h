// The software terrain raycaster: a sweep of depth contours in front of the camera, nearest
// first, that turns the visible terrain into row records for the row rasteriser, and single
// rays from the eye through a frame point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terrain/engine/lod_table.h"
#include "terrain/render/projection_frame.h"
#include "terrain/terrain_block_source.h"
#include "terrain/render/terrain_camera.h"


inline constexpr int kMaxRows = 4096;
inline constexpr int kMaxSampledColumns = 350;
inline constexpr int kMaxSilhouetteVertices = 100;
// Contours of one sweep at most. Each contour steps at least one grid unit and the step grows
// with the distance, so a frame to the farthest far limit takes about a thousand; the bound
// ends the sweep where the steps add nothing (a camera so far out on the grid that a float
// rounds a step back to the same column).
inline constexpr int kMaxContours = 4096;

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
  int detail() const { return _detail; }
  void SetParameter(int parameter) { _parameter = parameter; }
  int parameter() const { return _parameter; }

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

  const std::vector<TerrainRow>& rows() const { return _rows; }
  const RotatedRectangle& rectangle() const { return _rectangle; }
  int columnStep() const { return _columnStep; }
  int sampledColumns() const { return _sampledColumns; }
  const std::array<std::int32_t, kMaxSampledColumns>& horizons() const { return _horizon; }
  int lastContourLowestRow() const { return _contourLowestRow; }
  // The contours the last sweep went through, and their records in sweep order (each with
  // the whole frame x range), for comparisons with other ways of drawing the same contours.
  int contourCount() const { return _contourCount; }
  const std::vector<TerrainRow>& contours() const { return _contours; }
  int nearLevel() const { return _nearLevel; }
  int farLevel() const { return _farLevel; }
  bool rowListFilled() const { return _rowListFull; }
  const RaycasterSettings& settings() const { return _settings; }

  // Samples raw heights (and colours) along a row segment from a to b (fixed point): sample
  // i lies at a + (start + i * stride) * (b - a) / 2^shift, exactly (a step rounded to whole
  // fixed-point units would drift across the segment, and near the eye, where a unit spans
  // many pixels, the drift shows as steps along every texel edge). The block level may be
  // raised by the source; the level used is returned. Each colour is the sample's red, green
  // and blue bytes in the low three bytes (the top byte is not defined). Only the samples
  // [sampleBegin, sampleEnd) are read and written (sampleEnd < 0: to count), but the blocks
  // of the whole segment are asked for, so the level chosen and the source's view of the
  // frame do not depend on the part read.
  int SampleSegment(std::int32_t aColumn, std::int32_t aRow, std::int32_t bColumn, std::int32_t bRow, int shift, int start,
                    int stride, int count, int level, std::uint16_t* heights, std::uint32_t* colours,
                    int sampleBegin = 0, int sampleEnd = -1);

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

  TerrainBlockSource& _source;
  const LodTable& _lod;
  TerrainCamera& _camera;
  EyeHeightOffset& _eyeOffset;
  const ProjectionFrame& _projection;
  RaycasterSettings _settings;
  RotatedRectangle _rectangle;

  int _detail = 4;
  int _parameter = 3;
  int _columnStep = 22;
  float _spacing = 0.4f;
  std::int32_t _rowFactor = 563;
  int _runTolerance = 4;
  int _runBudget = 320;
  int _farLimit = 25000;
  int _sampledColumns = 0;
  float _contourHeight = 0;
  int _contourStep = 0;
  int _contourLowestRow = 0;
  int _contourCount = 0;
  bool _rowListFull = false;
  int _nearLevel = 0, _farLevel = 11;

  TerrainRow _previous, _current;
  std::array<std::int32_t, kMaxSampledColumns> _horizon{};
  std::array<std::int32_t, kMaxSampledColumns> _covered{};
  std::array<std::int32_t, kMaxSampledColumns> _projected{};
  std::array<std::int32_t, kMaxSampledColumns> _runLength{};
  std::array<std::uint16_t, kMaxSampledColumns> _rawSamples{};
  std::vector<TerrainRow> _rows;
  std::vector<TerrainRow> _contours;

  Vec3 _forward, _eye;
  float _cosPitch = 1, _sinPitch = 0, _cosHeading = 1, _sinHeading = 0;
};

