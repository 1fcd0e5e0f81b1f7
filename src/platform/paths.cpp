/*
 * Turns Windows-style paths into native ones by picking a base folder and walking the remaining
 * components one at a time. The mutex guards the root and the drive map, and resolve holds it only
 * while copying the base, so file system lookups run unlocked. A component is looked up without
 * regard to case only while all before it were found.
 */
#include "platform/paths.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace kov::platform {
namespace fs = std::filesystem;

PathService& PathService::instance() {
  static PathService service;
  return service;
}

void PathService::setRoot(const fs::path& root) {
  std::lock_guard lock(_mutex);
  _root = root;
}

fs::path PathService::root() const {
  std::lock_guard lock(_mutex);
  return _root;
}

void PathService::mapDrive(char letter, const fs::path& folder) {
  std::lock_guard lock(_mutex);
  _drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = folder;
}

void PathService::clearDrives() {
  std::lock_guard lock(_mutex);
  _drives.clear();
}

fs::path findNoCase(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  // The error_code forms keep an unreadable or absent folder from throwing; the loop ends and the
  // result is empty.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (equalsNoCase(it->path().filename().string(), name)) return it->path();
  }
  return {};
}

fs::path PathService::resolve(std::string_view windowsPath) const {
  std::string text(windowsPath);
  for (char& c : text)
    if (c == '\\') c = '/';

  fs::path base;
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    std::lock_guard lock(_mutex);
    auto it = _drives.find(drive);
    base = it != _drives.end() ? it->second : _root;
    // With C mapped to /media, "C:\Avi\x.avi" leaves "/Avi/x.avi"; its leading slash yields an
    // empty part, which is skipped, giving /media/Avi/x.avi.
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest.front() == '/') {
    base = "/";
  } else {
    std::lock_guard lock(_mutex);
    base = _root;
  }

  fs::path result = base;
  bool stillExists = true;  // once a component is missing, later ones are kept as written
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      result = result.parent_path();
      continue;
    }
    std::error_code ec;
    fs::path exact = result / std::string(part);
    // The exact spelling is tried first, so it wins over entries that differ only in case and
    // saves a folder scan.
    if (stillExists && !fs::exists(exact, ec)) {
      fs::path found = findNoCase(result, part);
      if (!found.empty()) {
        result = found;
        continue;
      }
      stillExists = false;
    }
    result = exact;
  }
  return result;
}

std::string resolvePath(std::string_view windowsPath) { return PathService::instance().resolveString(windowsPath); }

}  // namespace kov::platform
