// The object layer's texture module on a started software device, as the program has it
// when it loads pictures: made once per fuzz program, with its folder in the scratch folder.
#pragma once

#include <memory>
#include <string>

#include "fuzz_target.h"
#include "objects/layer/init_device.h"
#include "objects/layer/texture.h"
#include "platform/display.h"
#include "platform/surface.h"

namespace fuzz {

class TextureLayer {
 public:
  static TextureLayer& instance() {
    static TextureLayer layer;
    return layer;
  }

  // Writes the input as the picture `name` and loads it as the layer does (the picture
  // surface, then a texture of it); shrink picks the half-size mode.
  void load(const std::string& name, const std::uint8_t* data, std::size_t size, bool shrink) {
    writeInput(name, data, size);
    textureState().shrink = shrink ? 1 : 0;
    std::string file = _folder + name;
    int width = 0, height = 0, hasAlpha = 0;
    if (std::shared_ptr<kov::platform::Surface> picture = Texture::loadImageSurface(file, width, height, hasAlpha))
      (void)copyOfSurface(*picture, false);
  }

 private:
  TextureLayer()
      : _surface(256, 256, kov::platform::PixelFormat::RGB565, true),
        _device(std::make_unique<InitDevice>(1)),
        _folder(scratchFolder().string() + "/") {
    if (_device->startUp(&_display, &_surface, 0, 0) != 1 || _device->attachSurface(&_surface) != 1) std::abort();
    _texture = std::make_unique<Texture>(_folder);
  }

  kov::platform::HeadlessDisplay _display;
  kov::platform::Surface _surface;
  std::unique_ptr<InitDevice> _device;
  std::string _folder;
  std::unique_ptr<Texture> _texture;
};

}  // namespace fuzz
