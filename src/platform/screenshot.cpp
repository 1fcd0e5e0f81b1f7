/*
 * Finds the target folder by resolving the name of picture 0, picks the first free number there
 * and writes the surface as a BMP, returning an empty path when writing fails.
 */
#include "platform/screenshot.h"

#include <cstdio>
#include <filesystem>

#include "platform/bmp.h"
#include "platform/paths.h"

namespace kov::platform {

std::string screenshotFileName(const std::string& prefix, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number < 0 ? 0 : number);
  return prefix + digits + ".bmp";
}

int nextScreenshotNumber(const std::string& folder, const std::string& prefix, int start) {
  // Gaps are filled: with 000 and 002 present, a search from 0 returns 1. A negative start counts
  // as 0.
  int n = start < 0 ? 0 : start;
  std::error_code ec;
  while (n < 1000000 && std::filesystem::exists(std::filesystem::path(folder) / screenshotFileName(prefix, n), ec)) ++n;
  return n;
}

std::string saveScreenshot(const Surface& surface, const std::string& prefix) {
  const std::filesystem::path folder =
      std::filesystem::path(resolvePath(screenshotFileName(prefix, 0))).parent_path();
  const std::string path = (folder / screenshotFileName(prefix, nextScreenshotNumber(folder.string(), prefix))).string();
  if (!writeBmp(path, surfaceToBmp(surface))) return {};
  return path;
}

}  // namespace kov::platform
