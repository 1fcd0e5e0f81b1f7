// A temporary folder of one test's own: a fresh, uniquely named folder under the system's
// temporary folder, removed with everything in it when the object goes. Tests that run in
// parallel (ctest -j) or twice never share one.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TestFolder {
 public:
  explicit TestFolder(const std::string& prefix = "kov-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
    _path = pattern;
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }
  std::string string() const { return _path.string(); }

 private:
  std::filesystem::path _path;
};
