// Error reports of the object layer: a platform result code becomes its symbolic name and
// goes with the source position to the layer's trace sink.
#pragma once

#include "platform/device3d/types.h"
#include "platform/surface.h"

void reportDirectDrawError(kov::platform::SurfaceResult code, const char* file, int line);
void reportDirect3DError(kov::platform::device3d::Result code, const char* file, int line);
void reportRetainedModeError(int code, const char* file, int line);

// True for a successful device call; a failure is reported with the source position.
bool checkDirect3D(kov::platform::device3d::Result code, const char* file, int line);
#define KOV_D3D_OK(code) checkDirect3D((code), __FILE__, __LINE__)

#define KOV_REPORT_D3D(code) reportDirect3DError((code), __FILE__, __LINE__)
#define KOV_REPORT_DD(code) reportDirectDrawError((code), __FILE__, __LINE__)
