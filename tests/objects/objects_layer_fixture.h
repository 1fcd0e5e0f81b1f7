// A started ObjectsLayer on a headless 16-bit surface, over a scratch objects folder that
// holds the built-in art and the demo models, and helpers to write test models.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "modelwriters/demo_models.h"
#include "modelwriters/model_writers.h"
#include "objects/layer/objects_layer.h"
#include "platform/device3d/device.h"
#include "platform/display.h"
#include "platform/surface.h"
#include "platform/trace.h"
#include "texturewriters/builtin_art.h"
#include "texturewriters/texture_writers.h"

class ObjectsLayerRig {
 public:
  explicit ObjectsLayerRig(const kov::platform::device3d::DeviceProfile& profile = {}, int width = 640, int height = 480,
                           bool start = true)
      : _profile(profile), surface(width, height, kov::platform::PixelFormat::RGB565, true) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("kov_objects_" + std::string(info ? info->name() : "test") + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Objects3D");
    for (const texturewriters::ArtFile& file : texturewriters::builtinTextureFiles()) write(file.name, file.bytes);
    for (const modelwriters::ModelFile& file : modelwriters::demoModelFiles()) write(file.path, file.bytes);
    ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\n3DObjectsDir=" << (folder / "Objects3D").string() << "/\n";
    if (start) {
      EXPECT_EQ(layer.Init(&display, &surface, ini, 0), 1);
    }
  }
  ~ObjectsLayerRig() {
    layer.Shutdown();
    kov::platform::setTraceSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // A file under the objects folder (back slashes allowed).
  void write(std::string name, const std::string& bytes) {
    for (char& c : name)
      if (c == '\\') c = '/';
    const auto path = folder / "Objects3D" / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(texturewriters::writeFile(path.string(), bytes));
  }
  // Every trace text from now on.
  void captureTrace() {
    kov::platform::setTraceSink([this](std::string_view text) { trace += std::string(text) + "\n"; });
  }
  bool traced(const std::string& text) const { return trace.find(text) != std::string::npos; }

 private:
  kov::platform::device3d::ScopedDeviceProfile _profile;

 public:
  std::filesystem::path folder;
  std::string ini;
  std::string trace;
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface;
  ObjectsLayer layer;
};

// A box model of the given size (metres) centred on the origin, one material.
inline std::string boxModel(float sx, float sy, float sz, float r = 0.8f, float g = 0.3f, float b = 0.2f,
                            const std::string& texture = {}) {
  modelwriters::Mesh m;
  const float x = sx / 2, y = sy / 2, z = sz / 2;
  m.positions = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}};
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  modelwriters::Material mat;
  mat.r = r, mat.g = g, mat.b = b;
  mat.texture = texture;
  m.materials = {mat};
  m.faceMaterials.assign(6, 0);
  return modelwriters::encodeX({}, {m});
}
