// Readers of the two texture files with an alpha channel: uncompressed 32-bit TGA pictures
// and the program's own .pal files (16-bit pixels already in the alpha texture format).
// They fill a 16-bit texture surface, keeping every second pixel of every second row in
// the texture module's reduced-size mode.
#pragma once

#include <string>

#include "platform/surface.h"

class TextureTGA {
 public:
  static int probeTga(const std::string& path, int& width, int& height);
  static int probePal(const std::string& path, int& width, int& height);
  static int readTga(const std::string& path, kov::platform::Surface& surface);
  static int readPal(const std::string& path, kov::platform::Surface& surface);
};
