#include "cockpitview/cockpit_render.h"

CockpitRender::CockpitRender(kov::platform::Display* directDraw, int separateDevice)
    : _directDraw(directDraw), _separateDevice(separateDevice) {}

CockpitRender::~CockpitRender() { releaseResources(); }

bool CockpitRender::load(int cockpitType, std::int64_t) {
  if (cockpitType < 0 || cockpitType > 8) return false;
  _cockpitType = cockpitType;
  redraw = true;
  return true;
}

bool CockpitRender::getViewRect(kov::platform::Rect& out) const {
  out = kov::platform::Rect{0, 0, kWidth, kHeight};
  return true;
}

bool CockpitRender::getMfdRect(kov::platform::Rect& out) const {
  out = kov::platform::Rect{};
  return false;
}

void CockpitRender::renderFrame(std::int64_t, int, int) {
  ++_frames;
  redraw = false;
  fullRedraw = false;
}

void CockpitRender::drawCursor(int) {}
// No clickable controls yet: the clicks are only noted.
void CockpitRender::noteClick(int kind, unsigned flags, int x, int y) {
  ++_clicks;
  _lastClick = Click{kind, flags, x, y};
}
void CockpitRender::onLButtonDown(unsigned flags, int x, int y) { noteClick(1, flags, x, y); }
void CockpitRender::onLButtonUp(unsigned flags, int x, int y) { noteClick(2, flags, x, y); }
void CockpitRender::onLButtonDblClk(unsigned flags, int x, int y) { noteClick(3, flags, x, y); }

bool CockpitRender::hitPanel(int, int) const { return false; }
bool CockpitRender::hitView(int, int) const { return false; }
int CockpitRender::hotspot(int, int) const { return -1; }

bool CockpitRender::mouseTarget(CockpitPoint& out) const {
  out = CockpitPoint{};
  return false;
}

bool CockpitRender::hudCentre(CockpitPoint& out) const {
  out = CockpitPoint{};
  return false;
}

bool CockpitRender::getCockpitInfo(CockpitInfo* info, int cockpitType) {
  if (info) *info = CockpitInfo{};
  return cockpitType >= 0 && cockpitType <= 8;
}

void CockpitRender::releaseResources() {
  _target = nullptr;
  _state = nullptr;
  _messages = nullptr;
}
