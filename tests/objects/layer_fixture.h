// A started 3D device on a headless 16-bit surface and a scratch objects folder that tests
// fill with our own texture writers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "objects/layer/init_device.h"
#include "platform/device3d/device.h"
#include "platform/display.h"
#include "platform/surface.h"
#include "texturewriters/texture_writers.h"

// Construction makes the InitDevice but does not start it; call start before anything that needs a
// ready device.
class LayerFixture {
 public:
  explicit LayerFixture(const kov::platform::device3d::DeviceProfile& profile = {}, int width = 256, int height = 256,
                        kov::platform::PixelFormat format = kov::platform::PixelFormat::RGB565)
      : _profile(profile), surface(width, height, format, true) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep parallel runs apart. Two fixtures alive in one test would
    // share the folder, and the first to go would delete it.
    folder = std::filesystem::temp_directory_path() /
             ("kov_layer_" + std::string(info ? info->name() : "test") + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    device = std::make_unique<InitDevice>(1);
  }
  ~LayerFixture() {
    // The device goes first, while its surface and folder still exist.
    device.reset();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  bool start(int loadEmulation = 0, int separateDevice = 0) {
    // The surface is attached only if startUp succeeded.
    return device->startUp(&display, &surface, loadEmulation, separateDevice) == 1 &&
           device->attachSurface(&surface) == 1;
  }
  // The folder as the layer names it, with its trailing separator.
  std::string objectsFolder() const { return folder.string() + "/"; }
  void write(const std::string& name, const std::string& bytes) {
    // A failed ASSERT_TRUE returns from write only; the calling test runs on, marked as failed.
    ASSERT_TRUE(texturewriters::writeFile((folder / name).string(), bytes));
  }
  std::uint16_t pixel(int x, int y) const { return static_cast<std::uint16_t>(surface.pixel(x, y)); }

 private:
  // Declared first so that the profile is in place before the device is made and outlasts it.
  kov::platform::device3d::ScopedDeviceProfile _profile;

 public:
  std::filesystem::path folder;
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface;
  std::unique_ptr<InitDevice> device;
};
