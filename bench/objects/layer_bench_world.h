// An object layer drawing into a 640 x 480 16-bit surface, over a folder of its own under
// the temporary folder (removed at the end), with the render settings the object benches
// share: depth test, smooth shading, daylight, the full device level, clouds at 3000 m and
// the sky, cloud and fog colours.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "objects/layer/objects_layer.h"
#include "platform/display.h"
#include "platform/surface.h"

struct LayerBenchWorld {
  std::filesystem::path folder;
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface{640, 480, kov::platform::PixelFormat::RGB565, true};
  ObjectsLayer layer;

  explicit LayerBenchWorld(const std::string& name)
      : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder / "Objects3D");
  }
  ~LayerBenchWorld() {
    layer.Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A file of the 3D objects folder.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder / "Objects3D" / name, std::ios::binary) << bytes;
  }
  static ObjectsLayerSettings sharedSettings() {
    ObjectsLayerSettings s;
    s.setWord(ObjectsLayerSettings::kDepthTest, 1);
    s.setWord(ObjectsLayerSettings::kSmoothShading, 1);
    s.setWord(ObjectsLayerSettings::kDaylight, 1);
    s.setWord(ObjectsLayerSettings::kDeviceLevel, 3);
    s.setWord(ObjectsLayerSettings::kCloudsOn, 1);
    s.setFloatWord(ObjectsLayerSettings::kCloudHeight, 3000.0f);
    s.setWord(ObjectsLayerSettings::kCloudColour, static_cast<std::int32_t>(0xFFF0F0F0u));
    s.setWord(ObjectsLayerSettings::kSkyColour, static_cast<std::int32_t>(0xFF5A7AD0u));
    s.setWord(ObjectsLayerSettings::kFogColour, static_cast<std::int32_t>(0xFFB4C4D8u));
    return s;
  }
  // Starts the layer on the folder with these settings, the whole surface as the viewport
  // and clip planes at 4 m and 22 km.
  void start(const ObjectsLayerSettings& settings) {
    const std::string ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\n3DObjectsDir=" << (folder / "Objects3D").string() << "/\n";
    layer.Init(&display, &surface, ini, 0);
    layer.ApplyRenderSettings(settings);
    layer.SetViewport({0, 0, 640, 480});
    layer.SetClipPlanes(4.0f, 22000.0f);
  }
};
