// A real terrain engine in the streamed mode over a given block source, drawing into a
// 640 x 480 16-bit surface, with the demo world's brix.ini values and colour sets.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/bmp.h"
#include "platform/surface.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render/compose.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"

namespace terraintest {

// Times of day in milliseconds since midnight, as Render takes them.
inline constexpr std::uint32_t kNoon = 12u * 3600000u;
inline constexpr std::uint32_t kNight = 1u * 3600000u;

// Owns everything the engine points to except the block source, which the caller must keep alive
// longer than the rig. The folder name depends only on the process, and the probes and render
// surface are shared by the whole process, so use one rig at a time.
struct EngineRig {
  std::filesystem::path folder;
  std::unique_ptr<kov::platform::Surface> surface;
  std::unique_ptr<BXPreference> preferences;
  std::unique_ptr<TerrainEngineImpl> engine;
  int initResult = 0;

  // The files, probes and surface must be in place before the engine is created and initialised.
  // The result of Init is stored for the test to check, since a fatal gtest assertion cannot be
  // used in a constructor.
  EngineRig(TerrainBlockSource& source, kov::platform::PixelFormat format = kov::platform::PixelFormat::RGB565,
            const std::string& colorSets = terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets()),
            std::unique_ptr<TerrainObjectLayer> objects = nullptr, int terrainDetail = 4, int haze = 1) {
    folder = std::filesystem::temp_directory_path() / ("kov_terrain_rig_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "brix.ini").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(ini) << "[Render]\nTerrainType=Stream\n[Terrain]\nPlaneScalePR=1.2411389\nHeightStretchFactorPR=9.2575\n"
                          "SeaLevelPR=20342\nDataXShiftPR=-166850\nDataYShiftPR=1043780\n";
    std::ofstream(folder / "DefColorSet.tcs", std::ios::binary) << colorSets;
    // Fixed answers, 134217728 and 10, keep the frames from depending on the machine that runs the
    // test.
    setMachineProbes({[] { return std::uint64_t{128} << 20; }, [] { return 10; }});
    preferences = std::make_unique<BXPreference>();
    preferences->Load(ini);
    surface = std::make_unique<kov::platform::Surface>(640, 480, format);
    renderSurface().Attach(surface.get());
    TerrainEngineOptions options;
    options.preferences = preferences.get();
    options.blockSource = &source;
    options.objectLayer = std::move(objects);
    options.colorSetPath = (folder / "DefColorSet.tcs").string();
    options.terrainTypePath = (folder / "TerrainType.dat").string();
    // The object layer moves into the engine's options here; a test that wants to look at it later
    // must take a raw pointer beforehand.
    engine = std::make_unique<TerrainEngineImpl>(std::move(options));
    engine->SetSurfaceSize(640, 480);
    initResult = engine->Init(nullptr, surface.get(), ini, 0);
    ViewParams view;
    // Reading the settings first leaves the others as the engine had them; only detail and haze
    // are replaced before the view is applied.
    engine->GetViewSettings(&view);
    view[ViewParams::kTerrainDetail] = terrainDetail;
    view[ViewParams::kHaze] = haze;
    engine->StoreViewParams(0, view);
    engine->ApplyView();
    engine->SetViewRect(0, {0, 0, 640, 480});
  }
  // The engine goes first, while its surface, preferences and files still exist. The error code
  // overload keeps a failed removal from throwing out of the destructor.
  ~EngineRig() {
    engine->Shutdown();
    engine.reset();
    setMachineProbes({});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Writes under the working directory, not the rig's folder, so the images outlast the rig.
  void writeFrame(const std::string& name) const {
    std::filesystem::create_directories("terrain_frames");
    kov::platform::writeBmp("terrain_frames/" + name + ".bmp", kov::platform::surfaceToBmp(*surface));
  }
  // The value is packed in the surface's own format, so the same colour reads differently in
  // RGB565 and RGB555.
  std::uint16_t pixel(int x, int y) const { return static_cast<std::uint16_t>(surface->pixel(x, y)); }
};

// The contour sweep and the row rasteriser on their own over a block source: a frame is the
// sweep, the y-buffer reset and the rasterised rows, nothing else.
struct StandaloneSweep {
  ::LodTable lod;
  // The raycaster is built from the lod table, camera, eye offset and projection, so these must
  // stay declared before it.
  TerrainCamera camera;
  EyeHeightOffset eyeOffset;
  ProjectionFrame projection;
  TerrainRaycaster raycaster;
  RaycasterSettings settings;
  Compose compose;

  explicit StandaloneSweep(TerrainBlockSource& source) : raycaster(source, lod, camera, eyeOffset, projection) {
    projection.Setup(640, 480);
    lod.Fill(4, 1.0f);
    eyeOffset.setEnabled(true);
  }
  // The camera, detail, projection and settings of the engine's last frame.
  void copyEngine(TerrainEngineImpl& engine) {
    // Call this after the engine has rendered. The settings are copied, so later changes in the
    // engine need another call.
    const TerrainCamera& c = engine.camera();
    camera.Set(c.position(), {c.pitch, c.heading, c.roll});
    lod.Fill(engine.preferences().streamDetail, engine.preferences().planeScale);
    projection.Setup(engine.preferences().renderWidth, engine.preferences().renderHeight);
    projection.SetEffectiveFieldOfView(engine.preferences().effectiveFieldOfView);
    raycaster.SetDetail(engine.raycaster().detail());
    raycaster.SetParameter(engine.raycaster().parameter());
    settings = engine.raycaster().settings();
  }
  // The sweep comes first because it yields both the rectangle for the reset and the rows. Without
  // the reset, columns filled by the last frame would refuse new rows. The picture stays in
  // compose; no sky is drawn and no surface is written.
  void drawFrame() {
    raycaster.BuildFrame(settings);
    compose.ResetYBuffer(raycaster.rectangle());
    compose.RasteriseRows(raycaster);
  }
};

}  // namespace terraintest
