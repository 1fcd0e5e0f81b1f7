#pragma once

#include <string>
#include <vector>

namespace kov::platform {

// Starts a program with the given arguments and waits until it ends. Returns its exit
// code, or -1 when it could not be started (or did not end normally).
int runProcessAndWait(const std::string& program, const std::vector<std::string>& arguments);

// The folder of the running executable.
std::string executableFolder();

}  // namespace kov::platform
