// A cockpit folder written by our writer in a test folder of its own, the path service
// rooted there, and a 640 x 480 target surface showing a plain sky where the 3D view is.
#pragma once

#include <memory>
#include <string>

#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitwriters/cockpit_writers.h"
#include "platform/paths.h"
#include "platform/surface.h"
#include "test_folder.h"

class CockpitFolder {
 public:
  CockpitFolder() : _folder("kov-cockpit") {
    kov::platform::PathService::instance().setRoot(_folder.path());
    _ok = cockpitwriters::writeCockpitFolder((_folder / "Cockpits").string());
  }
  ~CockpitFolder() { kov::platform::PathService::instance().setRoot("."); }
  bool ok() const { return _ok; }
  const TestFolder& folder() const { return _folder; }
  std::string dir() const { return "Cockpits"; }

 private:
  TestFolder _folder;
  bool _ok = false;
};

inline constexpr std::uint32_t kSky565 = 0x5D7F;  // a light blue

inline std::unique_ptr<kov::platform::Surface> makeScreen() {
  auto s = kov::platform::Surface::create(640, 480, kov::platform::PixelFormat::RGB565, true);
  s->fill(nullptr, kSky565);
  return s;
}
