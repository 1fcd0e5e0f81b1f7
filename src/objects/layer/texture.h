// Textures of the object layer: the device's texture formats and the ones chosen, loading
// of .bmp, .tga and .pal pictures into surfaces with the cyan colour key, device textures
// made from them and kept by name with user counts, and half-size textures when video
// memory is short. Its state is process-wide; the first Texture object sets it up and the
// last one releases every texture.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "objects/layer/init_device.h"
#include "platform/bmp.h"
#include "platform/device3d/device.h"
#include "platform/surface.h"

struct TextureFormatEntry {
  kov::platform::device3d::TextureFormatDescription description;
  int palette = 0;  // 1 for palette formats
  int redBits = 0, blueBits = 0, greenBits = 0;
  int paletteBits = 0;  // 8 or 4; 0 for RGB formats
};

struct TextureRecord {
  std::string name;
  std::uint32_t handle = 0;  // the layer's handle of the texture
  std::shared_ptr<kov::platform::Surface> surface;
  kov::platform::device3d::Handle immediate = 0;
  int transparency = 0;  // 1 for pictures with an alpha channel
  int flagWord = 0;
  int users = 0;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* memory);
};

struct TextureModuleState {
  std::string folder;
  int referenceCount = 0;
  int shrink = 0;
  long textureMemory = 0;  // bytes copied into texture surfaces
  kov::platform::device3d::Handle firstNonAlphaHandle = 0;

  std::vector<TextureFormatEntry> formats;
  int defaultFormat = -1, format4444 = -1, format1555 = -1, format555 = -1, format565 = -1;
  TextureFormatEntry current;
  std::list<std::unique_ptr<TextureRecord>> records;  // newest first
  std::uint32_t lastLoadHandle = 0;
};

TextureModuleState& textureState();

class Texture : public InitDevice {
 public:
  explicit Texture(const std::string& folder);
  ~Texture() override;

  static int enumerateFormats();
  static int useFormat1555();
  static void chooseShrinkMode();
  static void setFolder(const std::string& folder);

  // Always 0; handle is 0 when loading failed. A .tga name found as .pal is renamed.
  static int loadTexture(std::string& name, std::uint32_t& handle);
  static std::uint32_t findByName(const std::string& name);
  static void addUser(const std::string& name);
  static void releaseByImmediateHandle(kov::platform::device3d::Handle immediate);
  static kov::platform::device3d::Handle immediateHandleOf(std::uint32_t handle);
  static int transparencyOf(std::uint32_t handle);
  static int flagWordOf(std::uint32_t handle);
  static const TextureRecord* recordOf(std::uint32_t handle);

  static std::shared_ptr<kov::platform::Surface> createSurface(int width, int height, bool systemMemory,
                                                               int formatIndex);
  // Loads a picture file (path with extension) into a system-memory surface; width and
  // height come back at the picture's full size, hasAlpha for .tga and .pal pictures.
  static std::shared_ptr<kov::platform::Surface> loadImageSurface(std::string& file, int& width, int& height,
                                                                  int& hasAlpha);
  static void setColourKey(kov::platform::Surface& surface, kov::platform::BmpImage* bitmap);
  static int copyBitmap(kov::platform::Surface& surface, const kov::platform::BmpImage& bitmap, bool shrink);

  // Animation frames: registered under the given handle and name; 0 when either is taken.
  static int registerTexture(std::uint32_t handle, const std::string& name,
                             std::shared_ptr<kov::platform::Surface> surface,
                             kov::platform::device3d::Handle immediate, int transparency);
  static bool handleTaken(std::uint32_t handle);
  // A random handle 1..32767 not yet taken, 0 when none was found.
  static std::uint32_t freeRandomHandle();
};

// A new surface of the picture's size and format with its pixels, palette and colour key
// (the texture surface made from a system-memory picture).
std::shared_ptr<kov::platform::Surface> copyOfSurface(const kov::platform::Surface& picture, bool videoMemory);

// Copies every step-th pixel of the source rectangle to (x, y) of the destination.
int sysBlt(kov::platform::Surface& destination, int x, int y, int step, kov::platform::Surface& source,
           const kov::platform::Rect& sourceRect);
