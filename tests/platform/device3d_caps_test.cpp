// What the 3D device reports about itself: devices, video memory and texture formats.
#include <gtest/gtest.h>

#include "platform/device3d/device.h"

namespace {

using namespace kov::platform::device3d;
using kov::platform::PixelFormat;
using kov::platform::Surface;

TEST(Device3dCaps, HardwareByDefaultAndSoftwareOnRequest) {
  const std::vector<DeviceIdentity> devices = enumerateDevices();
  ASSERT_EQ(devices.size(), 2u);
  // The software device comes first and the hardware one last, an order the other device tests
  // rely on when they take back().
  EXPECT_EQ(devices[0].hardware.colourModel, kColourModelNone);
  EXPECT_EQ(devices[0].software.colourModel, kColourModelRgb);
  EXPECT_EQ(devices[1].hardware.colourModel, kColourModelRgb);
  EXPECT_TRUE(devices[1].hardware.renderDepths & depthFlag(16));
  EXPECT_TRUE(devices[1].hardware.zBufferDepths & depthFlag(16));
  EXPECT_GE(queryVideoMemory(false).total, 8000000u);
  EXPECT_GT(queryVideoMemory(true).total, 0u);

  DeviceProfile software;
  software.reportHardware = false;
  // The list and memory figures follow the profile in force, so the list is read again after the
  // change.
  ScopedDeviceProfile scoped(software);
  const std::vector<DeviceIdentity> only = enumerateDevices();
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].hardware.colourModel, kColourModelNone);
}

TEST(Device3dCaps, TextureFormatsAndTheirMemory) {
  const std::vector<TextureFormatDescription> formats = enumerateTextureFormats();
  ASSERT_EQ(formats.size(), 5u);
  EXPECT_EQ(formats[0].format, PixelFormat::RGB565);
  EXPECT_EQ(formats[2].format, PixelFormat::ARGB1555);
  EXPECT_TRUE(formats[2].alphaPixels);
  EXPECT_EQ(maskBits(formats[3].masks.red), 4);
  EXPECT_TRUE(formats[4].palette);
  EXPECT_EQ(formats[4].paletteBits, 8);

  DeviceProfile small;
  // Room for one 128 x 128 texture of 2 bytes a pixel but not two: 32768 bytes go to the first and
  // 7232 remain.
  small.localVideoMemory = 40000;
  ScopedDeviceProfile scoped(small);
  Surface target(8, 8, PixelFormat::RGB565, true);
  // The profile leaves hardware reporting as it was, so back() is the hardware device, whose
  // textures are charged to video memory.
  Device3D device(enumerateDevices().back(), target);
  Handle first = 0, second = 0;
  ASSERT_EQ(device.createTexture(Surface::create(128, 128, PixelFormat::RGB565), first), Result::Ok);
  EXPECT_EQ(queryVideoMemory(false).free, 40000u - 128 * 128 * 2);
  // Hardware textures live in video memory: one that no longer fits is refused.
  EXPECT_EQ(device.createTexture(Surface::create(128, 128, PixelFormat::RGB565), second), Result::OutOfMemory);
  EXPECT_EQ(device.releaseTexture(first), Result::Ok);
  // Releasing gives back the whole charge, so a leak of even one byte would show here.
  EXPECT_EQ(queryVideoMemory(false).free, 40000u);
}

}  // namespace
