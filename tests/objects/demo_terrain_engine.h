// The real terrain engine with the real object layer over the streamed demo terrain, on an
// object-layer rig's 640 x 480 surface: terrain detail 4, object detail 3, one full-surface
// view. Tests that draw frames of the demo world start from it.
#pragma once

#include <fstream>
#include <memory>

#include "objects/objects_layer_fixture.h"
#include "terrain/engine/bx_preference.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"

// Writes the rig's brix.ini and colour sets, fixes the machine probes (undo them with
// setMachineProbes({}) once the engine is shut down), and returns the engine with the
// result of its Init in *initResult; the view is set up only when Init succeeded.
inline std::unique_ptr<TerrainEngineImpl> makeDemoTerrainEngine(ObjectsLayerRig& files, BXPreference& preferences,
                                                                 int* initResult) {
  std::ofstream(files.ini) << "[Render]\nTerrainType=Stream\n3DObjectsDir=" << (files.folder / "Objects3D").string()
                           << "/\n[Terrain]\nPlaneScalePR=1.2411389\nHeightStretchFactorPR=9.2575\n"
                              "SeaLevelPR=20342\nDataXShiftPR=-166850\nDataYShiftPR=1043780\n";
  std::ofstream(files.folder / "DefColorSet.tcs", std::ios::binary)
      << terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets());
  setMachineProbes({[] { return std::uint64_t{128} << 20; }, [] { return 10; }});
  preferences.Load(files.ini);
  renderSurface().Attach(&files.surface);
  TerrainEngineOptions options;
  options.preferences = &preferences;
  options.blockSource = &terrainwriters::demoTerrain();
  options.objectLayer = createObjectsLayerPort();
  options.colorSetPath = (files.folder / "DefColorSet.tcs").string();
  options.terrainTypePath = (files.folder / "TerrainType.dat").string();
  auto engine = std::make_unique<TerrainEngineImpl>(std::move(options));
  engine->SetSurfaceSize(640, 480);
  *initResult = engine->Init(&files.display, &files.surface, files.ini, 0);
  if (*initResult != 1) return engine;
  ViewParams view;
  engine->GetViewSettings(&view);
  view[ViewParams::kTerrainDetail] = 4;
  view[ViewParams::kObjectDetail1] = 3;
  view[ViewParams::kObjectDetail2] = 3;
  engine->StoreViewParams(0, view);
  engine->ApplyView();
  engine->SetViewRect(0, {0, 0, 640, 480});
  return engine;
}
