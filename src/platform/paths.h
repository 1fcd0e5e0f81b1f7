// One path service for the Windows-style paths in data and code ("%s\Terrain\MAP.PTT",
// "weapons\Lau61\Lau61_m.xfr", "C:\Resource\Avi\intro.avi"): back slashes become slashes,
// every component is found without regard to case, drive letters map to configured
// folders, and relative paths are taken from the program's root folder (--root).
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kov::platform {

class PathService {
 public:
  static PathService& instance();

  void setRoot(const std::filesystem::path& root);
  std::filesystem::path root() const;

  // Maps a drive letter (any case) to a folder; an unmapped drive maps to the root.
  void mapDrive(char letter, const std::filesystem::path& folder);
  void clearDrives();

  // The native path for a Windows-style one. Components that exist in another letter case
  // resolve to the existing entry; components that do not exist are kept as written, so
  // the result can name a file that is about to be created.
  std::filesystem::path resolve(std::string_view windowsPath) const;
  std::string resolveString(std::string_view windowsPath) const { return resolve(windowsPath).string(); }

 private:
  mutable std::mutex _mutex;
  std::filesystem::path _root = ".";
  std::map<char, std::filesystem::path> _drives;
};

// Shorthand for PathService::instance().resolveString(path).
std::string resolvePath(std::string_view windowsPath);

// Finds an entry of a folder whose name equals name without regard to case; empty when none.
std::filesystem::path findNoCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace kov::platform
