/*
 * Turns result codes into trace lines with their source position: each reporter finds the symbolic
 * name of its code, if it has one, and passes it to one shared formatter.
 */
#include "objects/layer/device_errors.h"

#include <string>

#include "platform/trace.h"

namespace {

// An empty name selects the form that prints the number instead.
void report(const char* kind, const std::string& name, int code, const char* file, int line) {
  if (name.empty())
    kov::platform::traceFormat("%s(%d): Unknown Error %d", file, line, code);
  else
    kov::platform::traceFormat("%s(%d): %s Error %s", file, line, kind, name.c_str());
}

}  // namespace

void reportDirectDrawError(kov::platform::SurfaceResult code, const char* file, int line) {
  // A null name must not reach std::string, so it becomes the empty one.
  const char* name = kov::platform::surfaceResultName(code);
  report("DirectDraw", name ? name : "", static_cast<int>(code), file, line);
}

void reportDirect3DError(kov::platform::device3d::Result code, const char* file, int line) {
  report("Direct3D", std::string(kov::platform::device3d::resultName(code)), static_cast<int>(code), file, line);
}

void reportRetainedModeError(int code, const char* file, int line) { report("Direct3D-RM", "", code, file, line); }

bool checkDirect3D(kov::platform::device3d::Result code, const char* file, int line) {
  if (kov::platform::device3d::succeeded(code)) return true;
  reportDirect3DError(code, file, line);
  return false;
}
