// The demo cockpit folder written into a temporary folder of the benchmark's own, with the
// path service rooted there; removed when the object goes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "cockpitwriters/cockpit_writers.h"
#include "platform/paths.h"

struct BenchCockpitFolder {
  explicit BenchCockpitFolder(const std::string& prefix) {
    path = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    kov::platform::PathService::instance().setRoot(path);
    cockpitwriters::writeCockpitFolder((path / "Cockpits").string());
  }
  ~BenchCockpitFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BenchCockpitFolder(const BenchCockpitFolder&) = delete;
  BenchCockpitFolder& operator=(const BenchCockpitFolder&) = delete;
  std::filesystem::path path;
};
