/*
 * Chooses a 3D device, binds it to a drawing surface and keeps the lights, viewports, fog and
 * render settings that drawing code reads from one shared DeviceState. The order is startUp, which
 * only picks a device, then attachSurface, which creates the device and depth buffer and runs
 * setUpScene, then applySettings and the individual setters. InitDevice objects hold no state of
 * their own here: they count references, and the last one destroyed releases the device. States
 * written straight to the device bypass the render state cache, so the cache is reset or told
 * afterwards where that matters.
 */
#include "objects/layer/init_device.h"

#include <algorithm>
#include <cmath>

#include "objects/layer/device_errors.h"
#include "objects/layer/render_state_cache.h"
#include "platform/trace.h"

using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

// In bytes. A card with 2097152 bytes falls below it and startUp turns to software; one with
// 4194304 passes.
constexpr std::uint32_t kMinimumVideoMemoryForHardware = 2200000;

// A byte of a colour word from a 0..1 factor, truncated and kept inside the byte.
std::uint32_t colourByte(float value) {
  // The negated test also catches a NaN, whose conversion to an integer would be undefined. As an
  // example, 0.9 gives 229.5 and so 229.
  const float v = value * 255.0f;
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

// The fog's far end: fogValue divides the far plane, scaled for the near plane.
float fogEndDistance(float farPlane, float nearPlane, float fogValue) {
  // A far plane of 1000, a near plane of 2 and a fogValue of 2 give 500 * 2 = 1000. The callers
  // check that fogValue is above zero before dividing by it.
  return (farPlane / fogValue) * (4.0f / nearPlane);
}

kov::platform::device3d::ViewportData wholeViewport(int x, int y, int width, int height) {
  kov::platform::device3d::ViewportData data;
  data.x = x;
  data.y = y;
  data.width = width;
  data.height = height;
  // Both scales come from the width, so a unit covers as many pixels down as across: 640 by 480
  // gives 320 for each.
  data.scaleX = data.scaleY = width * 0.5f;
  data.maxX = data.maxY = 1.0f;
  return data;
}

}  // namespace

// Constructed on first use, so code that runs during static initialisation can already reach it.
DeviceState& deviceState() {
  static DeviceState state;
  return state;
}

std::uint32_t bitDepthFlag(int bitsPerPixel) { return kov::platform::device3d::depthFlag(bitsPerPixel); }

InitDevice::InitDevice(int reset) {
  DeviceState& s = deviceState();
  if (reset) {
    // Must come before the assignment, which would overwrite the handles that releaseAll needs.
    releaseAll();
    s = DeviceState{};
    s.referenceCount = 1;
  } else {
    ++s.referenceCount;
  }
}

InitDevice::~InitDevice() {
  DeviceState& s = deviceState();
  if (--s.referenceCount <= 0) {
    s.referenceCount = 0;
    releaseAll();
  }
}

// Lights and viewports are released through the device, so they go while it still exists, and the
// depth buffer is detached before it is destroyed. Clearing ready lets startUp run again. The
// cache is reset because its values described the device that is now gone. Calling this with no
// device is harmless.
void InitDevice::releaseAll() {
  DeviceState& s = deviceState();
  if (s.device) {
    if (s.light) s.device->releaseLight(s.light);
    if (s.mainViewport) s.device->releaseViewport(s.mainViewport);
    if (s.secondViewport) s.device->releaseViewport(s.secondViewport);
    s.device->attachZBuffer(nullptr);
  }
  s.light = s.mainViewport = s.secondViewport = s.background = 0;
  s.zbuffer.reset();
  s.device.reset();
  s.ready = false;
  renderStateCache().reset();
}

int InitDevice::setObjectsFolder(const std::string& folder) {
  deviceState().objectsFolder = folder;
  return 1;
}

// Walks the device list once, using a device's hardware description if it has a colour model and
// its software one otherwise. The first matching hardware device ends the search, while software
// matches are only kept until something better turns up. The caller must clear chosen first, or an
// old choice would count as found.
bool InitDevice::chooseDevice() {
  DeviceState& s = deviceState();
  for (const kov::platform::device3d::DeviceIdentity& device : kov::platform::device3d::enumerateDevices()) {
    const bool hardware = device.hardware.colourModel != kov::platform::device3d::kColourModelNone;
    const kov::platform::device3d::DeviceDescription& description = hardware ? device.hardware : device.software;
    // Both 1 and 2 in softwareOnly rule out hardware devices.
    if (hardware && s.softwareOnly != 0) continue;
    if (!(description.renderDepths & s.wantedDepthFlag)) continue;
    // An RGB software device does not displace an earlier choice unless softwareOnly is 2. With a
    // non-RGB device listed before an RGB one, 1 keeps the first and 2 ends with the second.
    if (s.softwareOnly != 2 && !hardware && s.chosen && description.colourModel == kov::platform::device3d::kColourModelRgb) continue;
    s.chosenDevice = device;
    s.chosen = true;
    if (hardware) break;
  }
  return s.chosen;
}

// Records the display and surface, measures video memory and picks a device that can render at the
// surface's depth. No device is created yet; attachSurface does that from chosenDevice. Once
// attachSurface has set ready, a further call returns 0 and changes nothing.
int InitDevice::startUp(kov::platform::Display* display, kov::platform::Surface* surface, int loadEmulation,
                        int separateDevice) {
  DeviceState& s = deviceState();
  if (s.ready) return 0;
  s.separateDevice = separateDevice;
  if (!display || !surface) {
    KOV_REPORT_D3D(kov::platform::device3d::Result::InvalidParameters);
    return 0;
  }
  s.display = display;
  s.target = surface;
  const kov::platform::device3d::VideoMemory nonLocal = kov::platform::device3d::queryVideoMemory(true);
  s.agp = nonLocal.total != 0 ? 1 : 0;
  const kov::platform::device3d::VideoMemory local = kov::platform::device3d::queryVideoMemory(false);
  s.totalVideoMemory = local.total;
  traceFormat("video memory - Total:%u  Free:%u", local.total, local.free);

  // Hardware is considered only for a surface in video memory on a card with enough of it; then
  // loadEmulation decides, and 0 leaves hardware allowed.
  if (!surface->describe().videoMemory)
    s.softwareOnly = 1;
  else
    s.softwareOnly = s.totalVideoMemory >= kMinimumVideoMemoryForHardware ? loadEmulation : 1;
  // A separate device overrides the checks above and allows hardware again.
  if (separateDevice) s.softwareOnly = 0;

  s.wantedDepthFlag = bitDepthFlag(surface->bitsPerPixel());
  s.chosen = false;
  if (!chooseDevice()) {
    KOV_REPORT_D3D(kov::platform::device3d::Result::NoDevice);
    return 0;
  }
  return 1;
}

// Needs a successful startUp before it, for the display and the chosen device. It can be called
// again for a new surface: the depth buffer and scene objects are then rebuilt, and the device
// itself is kept if its id is unchanged.
int InitDevice::attachSurface(kov::platform::Surface* surface) {
  DeviceState& s = deviceState();
  if (!s.display || !surface || !s.chosen) {
    KOV_REPORT_D3D(kov::platform::device3d::Result::InvalidParameters);
    return 0;
  }
  s.target = surface;
  s.surfaceWidth = surface->width();
  s.surfaceHeight = surface->height();
  s.viewport = {0, 0, s.surfaceWidth, s.surfaceHeight};
  s.hardware = s.chosenDevice.hardware.colourModel != kov::platform::device3d::kColourModelNone ? 1 : 0;
  const kov::platform::device3d::DeviceDescription& description = s.hardware ? s.chosenDevice.hardware : s.chosenDevice.software;

  const kov::platform::PixelFormatInfo pixel = pixelFormatInfo(surface->format());
  // The bit counts follow from the masks: 0xF800, 0x07E0 and 0x001F have 5, 6 and 5 bits set. A
  // palettised surface has no colour masks to count, so it gets zeros.
  if (pixel.palettised) {
    s.redBits = s.greenBits = s.blueBits = 0;
  } else if (pixel.redMask == 0xF800 && pixel.greenMask == 0x07E0 && pixel.blueMask == 0x001F) {
    s.redBits = 5, s.greenBits = 6, s.blueBits = 5;
  } else if (pixel.redMask == 0x7C00 && pixel.greenMask == 0x03E0 && pixel.blueMask == 0x001F) {
    s.redBits = 5, s.greenBits = 5, s.blueBits = 5;
  }

  // The device was given a plain pointer to the old buffer, so it must let go before the buffer is
  // destroyed.
  if (s.device) s.device->attachZBuffer(nullptr);
  s.zbuffer.reset();
  if (description.zBufferDepths) {
    int depth = 0;
    // Takes the smallest depth on offer: with 16 and 32 both available it stops at 16 and traces
    // nothing. The depth found serves only the trace; the buffer is made from the surface size and
    // the hardware flag.
    for (int bits : {1, 2, 4, 8, 16, 24, 32})
      if (description.zBufferDepths & kov::platform::device3d::depthFlag(bits)) {
        depth = bits;
        break;
      }
    if (depth != 16) traceFormat("ZBufferBitDepth is %d.", depth);
    s.zbuffer = std::make_unique<kov::platform::device3d::ZBuffer>(s.surfaceWidth, s.surfaceHeight, s.hardware != 0);
  }

  // A device already made keeps its textures and materials and only moves to the surface.
  if (s.device && s.device->identity().id == s.chosenDevice.id) {
    s.device->setTarget(*surface);
    // setUpScene creates these four again, so the old ones are released here or they would pile up
    // in the kept device with each new surface.
    s.device->releaseLight(s.light);
    s.device->releaseViewport(s.mainViewport);
    s.device->releaseViewport(s.secondViewport);
    s.device->releaseMaterial(s.background);
    s.light = s.mainViewport = s.secondViewport = s.background = 0;
  } else {
    s.device = std::make_unique<kov::platform::device3d::Device3D>(s.chosenDevice, *surface);
  }
  // The pointer is null when the device offers no depth buffer.
  s.device->attachZBuffer(s.zbuffer.get());
  if (!s.hardware) traceMessage("Device not accelerated !");
  s.ready = true;

  if (!setUpScene()) {
    traceMessage("Global fail detection.");
    return 0;
  }
  return 1;
}

// Builds the starting scene on the attached device: identity transforms, one light, two viewports
// over the whole surface, a background material and the default render states. Each object is
// created and given its data before another refers to it, and the first failure that is checked
// ends the setup with 0.
int InitDevice::setUpScene() {
  DeviceState& s = deviceState();
  kov::platform::device3d::Device3D& dev = *s.device;
  s.world = s.view = s.projection = kov::platform::device3d::Matrix4::identity();
  kov::platform::device3d::LightData light;
  light.colour = {0.9f, 0.9f, 0.9f, 1.0f};
  light.direction = {1, -1, 0};
  light.attenuation0 = 1.0f;
  light.attenuation1 = 0.1f;
  light.attenuation2 = 0.0f;
  if (!KOV_D3D_OK(dev.createLight(s.light)) || !KOV_D3D_OK(dev.setLight(s.light, light))) return 0;
  if (!KOV_D3D_OK(dev.createViewport(s.mainViewport))) return 0;
  const kov::platform::device3d::ViewportData whole = wholeViewport(0, 0, s.surfaceWidth, s.surfaceHeight);
  if (!KOV_D3D_OK(dev.setViewport(s.mainViewport, whole)) ||
      !KOV_D3D_OK(dev.setCurrentViewport(s.mainViewport)) || !KOV_D3D_OK(dev.addLight(s.mainViewport, s.light)))
    return 0;
  if (!KOV_D3D_OK(dev.createViewport(s.secondViewport))) return 0;
  kov::platform::device3d::MaterialData background;
  background.rampSize = 1;
  if (!KOV_D3D_OK(dev.createMaterial(s.background)) || !KOV_D3D_OK(dev.setMaterial(s.background, background)) ||
      !KOV_D3D_OK(dev.setBackground(s.mainViewport, s.background)))
    return 0;
  if (!KOV_D3D_OK(dev.setViewport(s.secondViewport, whole))) return 0;
  dev.clear(s.mainViewport, kov::platform::device3d::kClearTarget | kov::platform::device3d::kClearZBuffer);
  dev.clear(s.secondViewport, kov::platform::device3d::kClearTarget | kov::platform::device3d::kClearZBuffer);
  if (!KOV_D3D_OK(dev.setTransform(kov::platform::device3d::TransformKind::World, s.world)) ||
      !KOV_D3D_OK(dev.setTransform(kov::platform::device3d::TransformKind::View, s.view)) ||
      !KOV_D3D_OK(dev.setTransform(kov::platform::device3d::TransformKind::Projection, s.projection)))
    return 0;
  if (!KOV_D3D_OK(dev.setLightState(kov::platform::device3d::LightState::Ambient, std::uint32_t{0xB4B4B4B4}))) return 0;

  using RS = kov::platform::device3d::RenderState;
  // Starting values only; applySettings later replaces shading, specular, dithering, filtering and
  // depth.
  const std::pair<RS, std::uint32_t> initial[] = {
      {RS::FillMode, kov::platform::device3d::kFillSolid},
      {RS::ShadeMode, kov::platform::device3d::kShadeGouraud},
      {RS::TexturePerspective, 1},
      {RS::Dithering, 1},
      {RS::SpecularEnable, 1},
      {RS::ZFunc, kov::platform::device3d::kCompareLess},
      {RS::ZWriteEnable, 1},
      {RS::ZEnable, 1},
      {RS::TextureMag, kov::platform::device3d::kFilterLinear},
      {RS::TextureMin, kov::platform::device3d::kFilterLinear},
      {RS::ColourKeyEnable, 1},
      {RS::SourceBlend, kov::platform::device3d::kBlendSourceAlpha},
      {RS::DestinationBlend, kov::platform::device3d::kBlendInverseSourceAlpha},
      {RS::AlphaBlendEnable, 1},
      {RS::TextureHandle, 0},
  };
  for (const auto& [state, value] : initial)
    if (!KOV_D3D_OK(dev.setRenderState(state, value))) return 0;
  if (!KOV_D3D_OK(dev.setLightState(kov::platform::device3d::LightState::Material, std::uint32_t{0}))) return 0;
  if (!KOV_D3D_OK(dev.setRenderState(RS::FogEnable, 0))) return 0;
  // The later fog calls set the end distance but not the start, so fog keeps beginning at 100.
  if (!KOV_D3D_OK(dev.setLightState(kov::platform::device3d::LightState::FogStart, 100.0f))) return 0;
  // The states above went straight to the device, so whatever the cache remembered no longer
  // holds.
  renderStateCache().reset();
  return 1;
}

// Moves the main viewport; the second one keeps the whole surface. A rectangle reaching outside
// the surface is refused, and the stored rectangle changes only after the device has accepted the
// new one.
int InitDevice::setViewport(const DeviceRect& rect) {
  DeviceState& s = deviceState();
  if (rect.left < 0 || rect.top < 0 || rect.right > s.surfaceWidth || rect.bottom > s.surfaceHeight) {
    traceMessage("Invalid viewport rectangle.");
    return 0;
  }
  if (!s.device) return 0;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const kov::platform::device3d::Result r = s.device->setViewport(s.mainViewport, wholeViewport(rect.left, rect.top, width, height));
  if (!KOV_D3D_OK(r)) return 0;
  s.viewport = rect;
  // This equals twice the width times projectionScaleFactor: 640 pixels and a factor of 1 give
  // 1280. It replaces a scale left by setFieldOfView, so the later of the two calls counts.
  s.projectionScale = float(width) / (0.5f / s.projectionScaleFactor);
  return 1;
}

int InitDevice::setLight(float x, float y, float z, float red, float green, float blue, float intensity) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  kov::platform::device3d::LightData light;
  // Turns world axes into the layer's frame, where y points up: a light shining straight down, (0,
  // 0, -1), becomes (0, -1, 0).
  light.direction = {-x, z, -y};
  light.colour = {red, green, blue, 0.0f};
  light.attenuation0 = 1.0f;
  light.attenuation1 = 0.1f;
  light.attenuation2 = 0.0f;
  kov::platform::device3d::Result r = s.device->setLight(s.light, light);
  if (!KOV_D3D_OK(r)) return 0;
  // The stored copies change only after the device has taken the light, with the colour packed as
  // alpha, red, green, blue.
  s.lightColour = 0xFF000000u | colourByte(red) << 16 | colourByte(green) << 8 | colourByte(blue);
  s.lightDirection = light.direction;
  s.lightIntensity = intensity;
  // The ambient light is the same colour dimmed by the intensity, which also fills the top byte.
  // White at 0.5 gives 127 in each byte, 0x7F7F7F7F.
  const std::uint32_t ambient = colourByte(intensity) << 24 | colourByte(red * intensity) << 16 |
                                colourByte(green * intensity) << 8 | colourByte(blue * intensity);
  r = s.device->setLightState(kov::platform::device3d::LightState::Ambient, ambient);
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

void InitDevice::setClipPlanes(float farPlane, float nearPlane) {
  DeviceState& s = deviceState();
  // Planes that would divide by zero or put the eye behind the near plane are refused.
  if (!(nearPlane > 0) || !(farPlane > nearPlane)) return;
  s.farPlane = farPlane;
  s.nearPlane = nearPlane;
  // A near plane of 2 and a far plane of 10 give 10 / 8 = 1.25.
  s.depthScale = farPlane / (farPlane - nearPlane);
  const float fogValue = s.settings.floatWord(ObjectsLayerSettings::kFogValue);
  // The fog's end depends on both planes, so it has to be worked out again whenever they change.
  if (s.settings.word(ObjectsLayerSettings::kFogOn) && fogValue > 0 && s.device)
    s.device->setLightState(kov::platform::device3d::LightState::FogEnd, fogEndDistance(farPlane, nearPlane, fogValue));
}

void InitDevice::setFieldOfView(float degrees) {
  DeviceState& s = deviceState();
  // Dividing by 360 rather than 180 converts to radians and halves the angle in one step. For 90
  // degrees the tangent is 1, so a viewport 640 wide gives a scale of 640; an angle of zero is
  // ignored and keeps the old scale.
  const float t = std::tan(degrees * 3.14159265f / 360.0f);
  if (t > 0) s.projectionScale = float(s.viewport.right - s.viewport.left) / t;
}

void InitDevice::setFrameTime(std::uint32_t milliseconds) {
  DeviceState& s = deviceState();
  // Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10 is
  // 32 ms, a step of 0.032 seconds.
  float step = static_cast<float>(static_cast<std::uint32_t>(milliseconds - s.lastTime)) * 0.001f;
  // A clock that steps back, say from 1010 to 1000, wraps to over four million seconds. Such a gap
  // becomes one millisecond, so that effects do not leap ahead.
  if (step > 200.0f) step = 0.001f;
  s.frameStep = step;
  s.lastTime = milliseconds;
}

// Sets the fog on the device alone. The stored settings stay as they are, so a later applySettings
// or setClipPlanes goes by their fog values, not by these. The end distance uses the stored clip
// planes, which should therefore be set first.
int InitDevice::setFog(int enable, std::uint32_t mode, std::uint32_t colour, float fogValue) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // A software device gets no fog, whatever was asked for.
  if (!s.hardware) enable = 0, mode = 0;
  kov::platform::device3d::Result r = s.device->setRenderState(kov::platform::device3d::RenderState::FogEnable, enable ? 1 : 0);
  if (kov::platform::device3d::succeeded(r)) r = s.device->setLightState(kov::platform::device3d::LightState::FogMode, mode);
  if (kov::platform::device3d::succeeded(r)) r = s.device->setRenderState(kov::platform::device3d::RenderState::FogColour, colour & 0xFFFFFF);
  if (kov::platform::device3d::succeeded(r) && enable && fogValue > 0)
    r = s.device->setLightState(kov::platform::device3d::LightState::FogEnd, fogEndDistance(s.farPlane, s.nearPlane, fogValue));
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

int InitDevice::setFogColour(std::uint32_t colour) {
  DeviceState& s = deviceState();
  // With fog off this counts as success, but the colour is not stored.
  if (!s.settings.word(ObjectsLayerSettings::kFogOn)) return 1;
  if (!s.device) return 0;
  s.settings.setWord(ObjectsLayerSettings::kFogColour, static_cast<std::int32_t>(colour));
  const kov::platform::device3d::Result r = s.device->setRenderState(kov::platform::device3d::RenderState::FogColour, colour & 0xFFFFFF);
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

// Adapts a copy of the settings to the device, stores it, derives the wind and detail thresholds
// and then sends the states to the device. It belongs after attachSurface, which determines the
// hardware flag and makes the device. Without a device the settings are still stored, but the
// result is 0.
int InitDevice::applySettings(const ObjectsLayerSettings& given) {
  DeviceState& s = deviceState();
  ObjectsLayerSettings settings = given;
  using W = ObjectsLayerSettings;
  if (!s.hardware)
    for (int w : {W::kSpecular, W::kDithering, W::kDaylight, W::kShadows, W::kLevelOfDetail, W::kDeviceLevel, W::kFogOn,
                  W::kCloudsOn})
      settings.setWord(w, 0);
  if (!s.alphaWithFog) settings.setWord(W::kFogOn, 0);
  // The level of detail indexes kThresholds below, which has four rows, so it must stay within 0
  // to 3; a 7 becomes 3.
  for (int w : {W::kLevelOfDetail, W::kDeviceLevel})
    settings.setWord(w, std::clamp(settings.word(w), 0, 3));
  s.settings = settings;
  const float direction = settings.floatWord(W::kWindDirection) * 3.14159265f / 180.0f;
  const float speed = settings.floatWord(W::kWindSpeed);
  // The angle is measured from the y axis towards x: 90 degrees puts the whole speed into windX.
  s.windX = std::sin(direction) * speed;
  s.windY = std::cos(direction) * speed;

  // One row per level of detail, low threshold first; both numbers shrink from level 1 to level 3.
  static constexpr int kThresholds[4][2] = {{150, 15000}, {65, 110}, {45, 70}, {25, 40}};
  s.lodLowThreshold = kThresholds[settings.word(W::kLevelOfDetail)][0];
  s.lodMediumThreshold = kThresholds[settings.word(W::kLevelOfDetail)][1];

  if (!s.device) return 0;
  using RS = kov::platform::device3d::RenderState;
  kov::platform::device3d::Device3D& dev = *s.device;
  const std::uint32_t filter = settings.word(W::kTextureFiltering) ? kov::platform::device3d::kFilterLinear : kov::platform::device3d::kFilterNearest;
  const std::uint32_t depth = settings.word(W::kDepthTest) != 0 ? 1 : 0;
  const std::pair<RS, std::uint32_t> states[] = {
      {RS::ShadeMode, settings.word(W::kSmoothShading) ? kov::platform::device3d::kShadeGouraud : kov::platform::device3d::kShadeFlat},
      {RS::SpecularEnable, settings.word(W::kSpecular) != 0 ? 1u : 0u},
      {RS::Dithering, settings.word(W::kDithering) != 0 ? 1u : 0u},
      {RS::TextureMag, filter},
      {RS::TextureMin, filter},
      {RS::ZWriteEnable, depth},
      {RS::ZEnable, depth},
  };
  for (const auto& [state, value] : states) {
    const kov::platform::device3d::Result r = dev.setRenderState(state, value);
    if (!KOV_D3D_OK(r)) return 0;
  }
  // The depth states were set past the cache, so it is told their new values. depthSetting keeps
  // the choice for drawing code that changes the depth test for itself, such as the gun and
  // afterburner flames.
  renderStateCache().noteDepth(depth, depth);
  s.depthSetting = depth;

  kov::platform::device3d::Result r;
  if (!settings.word(W::kFogOn)) {
    r = dev.setRenderState(RS::FogEnable, 0);
    if (kov::platform::device3d::succeeded(r)) r = dev.setLightState(kov::platform::device3d::LightState::FogMode, std::uint32_t{kov::platform::device3d::kFogNone});
  } else {
    r = dev.setRenderState(RS::FogEnable, 1);
    if (kov::platform::device3d::succeeded(r)) r = dev.setLightState(kov::platform::device3d::LightState::FogMode, std::uint32_t{kov::platform::device3d::kFogLinear});
    if (kov::platform::device3d::succeeded(r))
      r = dev.setRenderState(RS::FogColour, static_cast<std::uint32_t>(settings.word(W::kFogColour)) & 0xFFFFFF);
    const float fogValue = settings.floatWord(W::kFogValue);
    // A fogValue of zero or less leaves the end distance as it was and avoids the division.
    if (kov::platform::device3d::succeeded(r) && fogValue > 0)
      r = dev.setLightState(kov::platform::device3d::LightState::FogEnd, fogEndDistance(s.farPlane, s.nearPlane, fogValue));
  }
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

// A target that was never set counts as lost, while a missing depth buffer is accepted, since
// attachSurface makes none for a device without one.
int InitDevice::checkSurfaces() {
  DeviceState& s = deviceState();
  if (!s.target || s.target->isLost()) {
    traceMessage("Device surface lost");
    return 0;
  }
  if (s.zbuffer && s.zbuffer->isLost()) {
    traceMessage("Zbuffer lost");
    return 0;
  }
  return 1;
}

// Before attachSurface has made the device ready, this returns 0 and leaves out untouched.
int InitDevice::getDeviceInfo(DeviceInfo& out) const {
  const DeviceState& s = deviceState();
  if (!s.ready) return 0;
  out.hardware = s.hardware;
  out.agp = s.agp;
  out.totalVideoMemory = s.totalVideoMemory;
  return 1;
}
