// Screenshot files of the program: "<prefix>%03d.bmp" in the working folder, numbered from
// the first number not yet used there, so that a new run never overwrites an older picture
// (past 999 the number simply grows a digit).
#pragma once

#include <string>

namespace kov::platform {

class Surface;

// "<prefix>%03d.bmp".
std::string screenshotFileName(const std::string& prefix, int number);
// The first number at or after start whose file does not exist in folder.
int nextScreenshotNumber(const std::string& folder, const std::string& prefix, int start = 0);
// Writes the surface as the next screenshot of prefix in the working folder; the path
// written, or empty when nothing was written.
std::string saveScreenshot(const Surface& surface, const std::string& prefix);

}  // namespace kov::platform
