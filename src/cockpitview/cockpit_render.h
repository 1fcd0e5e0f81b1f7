// CockpitRender, the renderer of the 2D cockpit, head-up display and multi-function
// displays that the flight window lays over the 3D view. This build has no cockpit
// artwork yet: the renderer keeps its surface and state, gives the whole 640 x 480 window
// to the 3D view, shows no camera display, draws nothing and finds nothing under the
// mouse. The flight window and the cameras already call it through these methods.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"

namespace kov::platform {
class Display;
}
struct CockpitDisplayData;
class CockpitMessageList;

// Number and sizes of the multi-function displays of a cockpit type.
struct CockpitPoint {
  int x = 0;
  int y = 0;
};

struct CockpitInfo {
  int mfdCount = 0;
  int mfdWidth = 0;
  int mfdHeight = 0;
};

class CockpitRender {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  CockpitRender(kov::platform::Display* directDraw, int separateDevice);
  ~CockpitRender();
  CockpitRender(const CockpitRender&) = delete;
  CockpitRender& operator=(const CockpitRender&) = delete;

  void setTargetSurface(kov::platform::Surface* surface) { _target = surface; }
  kov::platform::Surface* targetSurface() const { return _target; }
  void setCockpitDir(const std::string& dir) { _cockpitDir = dir; }
  const std::string& cockpitDir() const { return _cockpitDir; }
  // Loads the layout of a cockpit type (0..8); false for a type out of range.
  bool load(int cockpitType, std::int64_t missionTimeMs);
  int cockpitType() const { return _cockpitType; }
  void setCockpitState(const CockpitDisplayData* state) { _state = state; }
  const CockpitDisplayData* cockpitState() const { return _state; }
  void setMessageList(const CockpitMessageList* list) { _messages = list; }
  const CockpitMessageList* messageList() const { return _messages; }

  // The 3D view rectangle above the panel: false when no terrain view is drawn.
  bool getViewRect(kov::platform::Rect& out) const;
  // The rectangle of the visible display that shows a camera picture: false when none.
  bool getMfdRect(kov::platform::Rect& out) const;

  void renderFrame(std::int64_t missionTimeMs, int mouseX, int mouseY);
  void setMouseMode(bool cursorOff) { _mouseOff = cursorOff; }
  bool mouseMode() const { return _mouseOff; }
  void drawCursor(int flags);

  void onLButtonDown(unsigned flags, int x, int y);
  void onLButtonUp(unsigned flags, int x, int y);
  void onLButtonDblClk(unsigned flags, int x, int y);

  // Queries the avionics make through the flight window: nothing is there.
  bool hitPanel(int x, int y) const;
  bool hitView(int x, int y) const;
  int hotspot(int x, int y) const;
  bool mouseTarget(CockpitPoint& out) const;
  // The head-up display's centre on the screen in this frame.
  bool hudCentre(CockpitPoint& out) const;
  // False for a type out of range; else the type's displays (none yet).
  static bool getCockpitInfo(CockpitInfo* info, int cockpitType);

  void releaseResources();

  // Set by the shell after focus changes, loading, overlays and blackout changes.
  bool redraw = false;
  // Set after a surface restore.
  bool fullRedraw = false;

  long frames() const { return _frames; }
  // The mouse buttons handed in so far, and the last one (1 down, 2 up, 3 double click).
  struct Click {
    int kind = 0;
    unsigned flags = 0;
    int x = 0;
    int y = 0;
  };
  long clicks() const { return _clicks; }
  const Click& lastClick() const { return _lastClick; }

 private:
  kov::platform::Display* _directDraw = nullptr;
  int _separateDevice = 0;
  kov::platform::Surface* _target = nullptr;
  std::string _cockpitDir = "NULL";
  int _cockpitType = 9;
  const CockpitDisplayData* _state = nullptr;
  const CockpitMessageList* _messages = nullptr;
  bool _mouseOff = false;
  long _frames = 0;
  long _clicks = 0;
  Click _lastClick;
  void noteClick(int kind, unsigned flags, int x, int y);
};
