// A camera watcher that keeps the requests a camera was given as text ("setViewMode 1",
// "moveCamera 9", "panView 2 3"), for tests that check what the routing asked of it.
#pragma once

#include <string>
#include <vector>

#include "kernel/bounded_log.h"
#include "view/camera_manager.h"

// Turns camera requests into short texts and appends them to a bounded list, so a test can compare
// their order and arguments as plain strings.
class RecordingCameraWatcher : public CameraWatcher {
 public:
  void cameraRequested(CameraRequest request, int first, int second) override {
    appendBounded(_calls, describe(request, first, second));
  }
  // Refers to the live list, so later requests show up in it.
  const std::vector<std::string>& calls() const { return _calls; }

 private:
  static std::string describe(CameraRequest request, int first, int second) {
    const std::string n = std::to_string(first);
    // PanView is the one request that uses both numbers; some, such as SetTargetView, drop both.
    // There is no default case, so a compiler can warn about an unhandled enumerator, and a value
    // outside the enum ends at "unknown".
    switch (request) {
      case CameraRequest::SetViewMode: return "setViewMode " + n;
      case CameraRequest::AttachToEntity: return "attachToEntity " + n;
      case CameraRequest::SetFlyByView: return "setFlyByView " + n;
      case CameraRequest::SetTargetView: return "setTargetView";
      case CameraRequest::SetFollowView: return "setFollowView " + n;
      case CameraRequest::SetStaticView: return "setStaticView";
      case CameraRequest::SetPlayerToTargetView: return "setPlayerToTargetView";
      case CameraRequest::SetWeaponView: return "setWeaponView";
      case CameraRequest::ResetToDefaultView: return "resetToDefaultView";
      case CameraRequest::MoveCamera: return "moveCamera " + n;
      case CameraRequest::PanView: return "panView " + n + " " + std::to_string(second);
    }
    return "unknown";
  }

  std::vector<std::string> _calls;
};
