/*
 * Builds the cockpit's surfaces from its description and bitmaps, then draws each frame in one of
 * four ways: panel, head-up display alone, full-screen MFD or outside view. setCockpitState copies
 * the simulation record into _view with its numbers bounded, and handover turns the view angles
 * into a panel position. renderFrame compares _view with _previous to choose what to redraw, and
 * saves _view as _previous at the end. A loaded cockpit and a target surface are both needed
 * before anything is painted. A blit that finds its surface lost leads back into loadCockpit,
 * which replaces the surfaces.
 */
#include "cockpitview/cockpit_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_draw.h"
#include "cockpitview/cockpit_instruments.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "platform/bmp.h"
#include "platform/font.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/trace.h"

using cockpitview::BlitOutcome;
using kov::platform::DeviceContext;
using kov::platform::Rect;
using kov::platform::Surface;

namespace {

kov::platform::Rgb rgbOf(std::uint32_t colour) {
  return {cockpitview::colourRed(colour), cockpitview::colourGreen(colour), cockpitview::colourBlue(colour)};
}

// The glyph x of every character code in the font strip.
const std::array<std::uint8_t, 256>& glyphTable() {
  // Built once on first use. A to Z, in either case, take x 0 to 125 and the digits 130 to 175, in
  // cells 5 pixels wide, so 'C' gives 10 and '7' gives 165. A code without a cell of its own
  // shares x 180, so every byte value yields a valid x. The layout must match the two pieces that
  // loadCockpit copies into the font strips.
  static const std::array<std::uint8_t, 256> kTable = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(180);
    for (std::size_t i = 0; i < 26; ++i) {
      t['A' + i] = static_cast<std::uint8_t>(5 * i);
      t['a' + i] = static_cast<std::uint8_t>(5 * i);
    }
    for (std::size_t i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(130 + 5 * i);
    t['.'] = 185;
    t[':'] = 190;
    t['+'] = 195;
    t['-'] = 200;
    t['%'] = 205;
    return t;
  }();
  return kTable;
}

// A float from outside turned into whole pixels: non-finite is 0, the rest clamped.
int toPixels(double v, int lo, int hi) {
  // The test comes before the cast because converting NaN or an out-of-range double to int is
  // undefined. With limits of -4000 and 4000, 9000.5 gives 4000, 12.9 gives 12 and infinity gives
  // 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// The width and height of a BMP file from its header (0 when it cannot be read).
std::pair<int, int> bmpSize(const std::string& path) {
  // Reads the whole image just to learn its size, so this belongs in loading and not in a frame.
  const auto image = kov::platform::readBmp(kov::platform::resolvePath(path));
  if (!image) return {0, 0};
  return {image->width, image->height};
}

}  // namespace

// The four edges in the description are offsets from the HUD centre, so the rectangle follows the
// panel as the view pans.
Rect CockpitInstruments::hudRect(const CockpitRender& render) const {
  const CockpitPoint c = hudCentre(render);
  const auto& d = render.description();
  return {c.x + d.hudLeft, c.y + d.hudTop, c.x + d.hudRight, c.y + d.hudBottom};
}

CockpitPoint CockpitInstruments::hudCentre(const CockpitRender& render) const {
  // The head-up display sits above the panel's middle.
  const auto& d = render.description();
  // 960 is the middle of the 1920-pixel panel, and the 640 is the same shift that lightTargets
  // uses for the panel's left edge. With _panelX at 0 the centre lies at x 320, the middle of the
  // 640-pixel screen; a pan of 100 moves it to 220.
  return {960 - render.panelX() - 640, render.panelY() + d.mainOffsetY - d.hudCentreY};
}

CockpitRender::CockpitRender(kov::platform::Display* directDraw, int exclusiveFullScreen)
    : _directDraw(directDraw), _exclusive(exclusiveFullScreen != 0) {
  _stockFont = kov::platform::Font::create("Arial", 16);
  _thinFont = kov::platform::Font::create("Arial", 10, 100);
  _smallFont = kov::platform::Font::create("Arial", 12);
  // A page number that never occurs: the first frame sees every page as changed.
  _previous.mfdPage = {14, 14, 14};
  // A mode of -1 differs from any mode numbered 0 or above, so the first frame drawn in such a
  // mode asks for a full redraw.
  _previous.viewMode = -1;
  _instruments = std::make_unique<cockpitview::CockpitInstrumentSet>();
  // The unit pointer is tested when an event is posted, not here, so the renderer can be built
  // before a unit exists. Events posted while there is none are dropped.
  _gameEvents = [](int code, int a, int b) {
    if (!simUnitPtr) return;
    const std::int32_t data[2] = {a, b};
    simUnitPtr->postGameEvent(code, data);
  };
}

CockpitRender::~CockpitRender() { releaseResources(); }

// The surface is borrowed, not owned. Its memory kind and pixel format are handed to the surface
// maker, so surfaces created by a later load suit it; a null surface leaves both as they were. A
// new target holds none of the earlier drawing, hence the full redraw.
void CockpitRender::setTargetSurface(Surface* surface) {
  _target = surface;
  if (surface) {
    _systemMemory = !surface->describe().videoMemory;
    _maker.setFormat(surface->format());
  }
  _maker.setSystemMemoryTarget(_systemMemory);
  fullRedraw = true;
}

bool CockpitRender::setCockpitDir(const std::string& dir) { return cockpitview::setFolderName(_cockpitDir, dir); }

void CockpitRender::releaseSurfaces() {
  for (auto& s : _strips) s.reset();
  for (auto& s : _fontStrip) s.reset();
  _mfdScratch.reset();
  _symbol.reset();
  _mfdSheet.reset();
  _rwrSheet.reset();
  _lightSheet.reset();
  _sprite.release();
  // The instruments are released only when a load had finished, so callers must run this before
  // they clear _loaded. Both loadCockpit and releaseResources keep that order.
  if (_instruments && _loaded) _instruments->release();
}

// Reports the outcome and takes no action on it. The load steps turn a lost surface into a reload,
// while the bitmap text routines ignore the result.
BlitOutcome CockpitRender::blit(Surface& dst, int x, int y, Surface& src, const Rect& rect, bool keyed) {
  return cockpitview::blitWithFallback(dst, x, y, src, rect, keyed);
}

// Runs the whole load again with the cockpit type of the current view and the last time of day.
// Surfaces are destroyed and created anew here, so pointers taken from them earlier, such as those
// in a LightTargets, are stale afterwards.
bool CockpitRender::reloadAfterLostSurface() {
  kov::platform::traceMessage("Detected Surface lost, attempting to reload cockpit.");
  if (_inReload) {
    // The reload met a lost surface again: give up for this frame instead of recursing.
    _reloadLost = true;
    return false;
  }
  _inReload = true;
  _reloadLost = false;
  // _reloadLost is tested as well as the result, because a nested loss may be noted during a load
  // that still returns true.
  const bool ok = loadCockpit(_view.cockpitType, _lastTimeOfDay) && !_reloadLost;
  _inReload = false;
  return ok;
}

bool CockpitRender::load(int cockpitType, std::int64_t timeOfDayMs) {
  // Kept so that a reload after a lost surface applies the same night shading.
  _lastTimeOfDay = timeOfDayMs;
  return loadCockpit(cockpitType, timeOfDayMs);
}

// Releases the old cockpit first and sets _loaded only near the end, so a load that stops half way
// leaves renderFrame returning 0. The order matters: the strips are cut from the panel, the fonts
// and symbol are copied from the MFD sheet, and the lights are painted into finished strips.
bool CockpitRender::loadCockpit(int cockpitType, std::int64_t timeOfDayMs) {
  using cockpitview::kKeyCyan;
  using cockpitview::kKeyPanel;
  releaseSurfaces();
  _loaded = false;
  _mmx = (cockpitview::cpuFeatureFlags() & 0x800000u) != 0;
  // With this switch on, the call succeeds but _loaded stays false, so renderFrame handles the
  // mouse and then draws nothing.
  if (kov::platform::profileInt("COCKPITS", "DoNotLoad", 0, kov::platform::resolvePath(_cockpitDir + "cockpits.ibx")) != 0)
    return true;
  // Valid types are 0 to 8. A type of 12, for example, is logged and loaded as type 0 instead of
  // failing.
  if (cockpitType < 0 || cockpitType > 8) {
    char note[80];
    std::snprintf(note, sizeof note, "Corrupted cockpit type (id - %d), set to CP_F15", cockpitType);
    kov::platform::traceMessage(note);
    cockpitType = 0;
  }
  _cockpitType = cockpitType;
  _maker.setBudget(cockpitview::kVideoBudget);
  // Starts from a fresh description, so no value of the previous cockpit survives where the new
  // files set none.
  _desc = cockpitview::CockpitDescription{};
  if (!_desc.readCockpit(_cockpitDir, cockpitType)) {
    kov::platform::traceMessage("Global fail detection.");
    return false;
  }
  std::string own;
  _desc.readCockpitList(_cockpitDir, cockpitType, &own);
  auto fail = [](const char* why) {
    kov::platform::traceMessage(why);
    return false;
  };
  // A bitmap that cannot be read leaves its surface black: noted, and the load goes on.
  auto loadInto = [](Surface& s, const std::string& path) {
    if (!cockpitview::loadBitmapToSurface(s, path)) kov::platform::traceMessage("Cockpit bitmap missing: " + path);
  };
  // A blit of the load: a lost surface reloads the cockpit, whose result ends this load.
  enum class Step { Go, Fail, Reloaded };
  bool reloadResult = false;
  // Sorts a blit's outcome for the switches below. After Reloaded the caller must return at once:
  // the nested load has already filled the members, and going on would overwrite them with
  // surfaces of the abandoned one.
  auto step = [&](BlitOutcome outcome) {
    if (outcome == BlitOutcome::Ok) return Step::Go;
    if (outcome == BlitOutcome::Lost) {
      reloadResult = reloadAfterLostSurface();
      return Step::Reloaded;
    }
    return Step::Fail;
  };

  _normalCursor = cockpitview::readCursorFile(_cockpitDir + "Normal.cur");
  _pointCursor = cockpitview::readCursorFile(_cockpitDir + "point.cur");
  // A missing cursor is only logged; the load goes on without it.
  if (!_normalCursor || !_pointCursor) kov::platform::traceMessage("Cockpit cursor missing");

  // The panel, only while the load runs.
  auto panel = _maker.create(kPanelWidth, _desc.panelHeight, kKeyPanel, true);
  if (!panel) return fail("Global fail detection.");
  loadInto(*panel, own + _desc.panelFile);
  // Shaded before the strips are cut, so each strip receives the night colours with its copy.
  cockpitview::applyNightShade(*panel, timeOfDayMs, _desc.nightRed, _desc.nightGreen, _desc.nightBlue);

  // Six strips: the forward two may take video memory, the outer four stay in system memory.
  for (int i = 0; i < 6; ++i) {
    // The rows above a strip's top are left out to save memory. The limit of panelHeight - 1 keeps
    // at least one row, so a top of 500 in a panel 400 high is cut at 399 and gives a strip one
    // row high.
    const int cut = std::min(_desc.stripTop[static_cast<std::size_t>(i)], _desc.panelHeight - 1);
    auto strip = _maker.create(kStripWidth, _desc.panelHeight - cut, kKeyPanel, i != 2 && i != 3);
    if (!strip) return fail("Global fail detection.");
    // Strip i takes the columns from kStripWidth * i up to, but not including, kStripWidth * (i +
    // 1), from its cut down to the panel's bottom edge.
    const Rect part{kStripWidth * i, cut, kStripWidth * (i + 1), _desc.panelHeight};
    switch (step(blit(*strip, 0, 0, *panel, part, false))) {
      case Step::Go: break;
      case Step::Fail: return fail("Failed to SystemBlt.");
      case Step::Reloaded: return reloadResult;
    }
    _strips[static_cast<std::size_t>(i)] = std::move(strip);
  }

  _mfdScratch = _maker.create(132, 132, kKeyCyan, true);
  _mfdSheet = _maker.create(264, 924, kKeyCyan, true);
  // The threat symbol sheet takes its size from its file.
  auto [rwrW, rwrH] = bmpSize(_cockpitDir + "RwrSymb.bmp");
  // A size outside 1 to 4096, including the 0 by 0 of an unreadable file, is replaced by 300 by
  // 10, so the surface can still be created and the load continues.
  if (rwrW < 1 || rwrH < 1 || rwrW > 4096 || rwrH > 4096) rwrW = 300, rwrH = 10;
  _rwrSheet = _maker.create(rwrW, rwrH, kKeyCyan, false);
  if (!_mfdScratch || !_mfdSheet || !_rwrSheet) return fail("Global fail detection.");
  loadInto(*_mfdSheet, _cockpitDir + "mfds.bmp");
  loadInto(*_rwrSheet, _cockpitDir + "RwrSymb.bmp");

  if (!_instruments->load(*this)) return fail("Global fail detection.");

  for (auto& f : _fontStrip) {
    f = _maker.create(224, 5, kKeyCyan, false);
    if (!f) return fail("Global fail detection.");
    // Two pieces of the sheet form one row: 130 pixels for the 26 letters at x 0, then 85 pixels
    // at x 130 for the digits and the cells after them. These are the positions glyphTable counts
    // on. Both strips start out alike; setColourStep later recolours only the second.
    for (const auto& [src, x] : {std::pair{Rect{132, 850, 262, 855}, 0}, std::pair{Rect{132, 840, 217, 845}, 130}}) {
      switch (step(blit(*f, x, 0, *_mfdSheet, src, false))) {
        case Step::Go: break;
        case Step::Fail: return fail("Failed to SystemBlt.");
        case Step::Reloaded: return reloadResult;
      }
    }
  }

  // The warning lights.
  _lightSheet = _maker.create(_desc.lightsWidth, _desc.lightsHeight, kKeyCyan, true);
  if (!_lightSheet) return fail("Global fail detection.");
  loadInto(*_lightSheet, own + _desc.lightsFile);
  cockpitview::applyNightShade(*_lightSheet, timeOfDayMs, _desc.lightsNightRed, _desc.lightsNightGreen,
                               _desc.lightsNightBlue);
  _lights.configure(_desc);
  {
    cockpitview::LightTargets t = lightTargets();
    // Without a screen target the lights can go only into the strips, so a load does not paint on
    // the frame.
    t.screen = nullptr;
    _lights.paintAll(t);
    if (t.lost) return reloadAfterLostSurface();
  }

  _symbol = _maker.create(32, 32, kKeyCyan, false);
  if (!_symbol) return fail("Global fail detection.");
  switch (step(blit(*_symbol, 0, 0, *_mfdSheet, Rect{132, 792, 164, 824}, false))) {
    case Step::Go: break;
    case Step::Fail: return fail("Failed to SystemBlt.");
    case Step::Reloaded: return reloadResult;
  }
  // Must come after the symbol and the font strips are made: setColourStep skips surfaces that do
  // not exist, and the new ones still carry the sheet's colours.
  if (!setColourStep(_colourStep)) return fail("Can't change color");

  panel.reset();
  _loaded = true;
  redraw = fullRedraw = true;
  // Lies far outside the range of -640 to 640 that handover allows for the pan, so the next
  // handover in a panel view has to measure the new panel's edge.
  _edgeCacheX = 1 << 30;

  // Only exclusive mode uses the sprite. Two of the five frame slots are filled, matching the
  // frame count of 2, and ownership of the frames and both save surfaces passes to the sprite.
  if (_exclusive) {
    std::array<std::unique_ptr<Surface>, 5> frames;
    frames[0] = _maker.create(32, 32, kKeyCyan, false);
    frames[1] = _maker.create(32, 32, kKeyCyan, false);
    auto saveA = _maker.create(32, 32, kKeyCyan, false);
    auto saveB = _maker.create(32, 32, kKeyCyan, false);
    if (frames[0] && frames[1]) {
      blit(*frames[0], 0, 0, *_mfdSheet, Rect{164, 862, 196, 894}, false);
      blit(*frames[1], 0, 0, *_mfdSheet, Rect{132, 862, 164, 894}, false);
    }
    _sprite.init(32, 32, 2, std::move(frames), std::move(saveA), std::move(saveB), _complex);
  }
  return true;
}

// Stores the step within 0 to 10 before asking for its colour. Before a load there is nothing to
// recolour, so the call succeeds and loadCockpit applies the stored step later. False means that
// an existing surface could not be recoloured.
bool CockpitRender::setColourStep(int step) {
  _colourStep = std::clamp(step, 0, 10);
  const std::uint32_t colour = stepColour();
  if (_symbol && !cockpitview::recolourSurface(*_symbol, colour)) return false;
  if (_fontStrip[1] && !cockpitview::recolourSurface(*_fontStrip[1], colour)) return false;
  return true;
}

namespace {

// A number of the record as the instruments may use it: not finite becomes the fallback,
// anything else is held within +-limit.
float checked(float v, float limit, float fallback = 0.0f) {
  // The finite test must come first, since std::clamp hands NaN straight back. With a limit of
  // 100, 250 becomes 100 and NaN becomes the fallback.
  return std::isfinite(v) ? std::clamp(v, -limit, limit) : fallback;
}
double checked(double v, double limit) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0; }
// A value the head-up display prints: held within +-limit, but a value that is not finite
// stays so, and its text is left out.
float printed(double v, double limit) {
  return std::isfinite(v) ? static_cast<float>(std::clamp(v, -limit, limit)) : std::numeric_limits<float>::quiet_NaN();
}
// A screen point of the record, held far enough inside the int range for any arithmetic.
CockpitViewPoint screenPoint(std::int32_t x, std::int32_t y) {
  constexpr std::int32_t kFar = 100000;
  return {std::clamp(x, -kFar, kFar), std::clamp(y, -kFar, kFar)};
}
CockpitViewPoint screenPoint(const std::array<std::int32_t, 2>& p) { return screenPoint(p[0], p[1]); }

// Stops at the first zero byte or at the end of the array, so a name that fills its field without
// a terminator is not read past its end.
template <std::size_t N>
std::string recordText(const std::array<char, N>& text) {
  std::size_t n = 0;
  while (n < N && text[n]) ++n;
  return std::string(text.data(), n);
}

}  // namespace

// Copies the record into _view field by field. Measured values go through checked, printed or
// screenPoint, and counts of table entries are clamped to their tables, while flags, modes and
// codes are mostly copied as they come. Tables are copied whole, so entries beyond a count may
// hold leftovers and readers must go by the count.
void CockpitRender::fillViewState(const CockpitDisplayData& s) {
  constexpr float kBig = 1.0e7f;
  CockpitViewState& v = _view;
  v.cockpitType = s._cockpitType;
  v.colourStep = std::clamp(s._colourStep, 0, 10);
  v.timeCompression = checked(s._timeCompression, 1.0e6f, 1.0f);
  v.scoreLines.clear();
  for (int i = 0; i < s.playerEntries(); ++i) {
    const PlayerScoreEntry& e = s._players[static_cast<std::size_t>(i)];
    char line[64];
    // snprintf cuts the line at 63 characters, so a long name may push out the scores but cannot
    // overrun the buffer.
    std::snprintf(line, sizeof line, "%s - %d : %d", recordText(e.name).c_str(), e.kills, e.deaths);
    v.scoreLines.emplace_back(line);
  }
  for (std::size_t i = 0; i < 3; ++i) v.mfdPage[i] = s._mfdPages[i];
  for (std::size_t i = 0; i < v.lights.size(); ++i) v.lights[i] = s._lights[i];
  // Entry 9 is passed on its own because the light panel's draw takes the animated light apart
  // from the plain ones.
  v.animatedLight = s._lights[9];
  for (std::size_t i = 0; i < 4; ++i) v.threeStateLights[i] = s._specialIndicators[i];
  v.chaffCount = s._chaffCount;
  v.flareCount = s._flareCount;
  v.seekerState = s._seekerValid;
  v.seekerZoom = checked(s._seekerZoom, 1000.0f);
  v.seekerAzimuth = checked(s._seekerAzimuth, 100.0f);
  v.seekerElevation = checked(s._seekerElevation, 100.0f);
  v.seekerValue = checked(s._seekerRange, kBig);
  v.flirAvailable = s._flirPodFitted;

  v.pitch = checked(s._attitude[0], 100.0f);
  v.roll = checked(s._attitude[1], 100.0f);
  v.heading = checked(s._attitude[2], 100.0f);
  v.altitude = checked(s._position[2], kBig);
  v.verticalSpeed = checked(s._verticalSpeedFpm, kBig);
  v.speeds = {checked(s._trueAirspeedKt, kBig), checked(s._groundSpeedKt, kBig), checked(s._verticalSpeedKt, kBig),
              checked(s._calibratedAirspeedKt, kBig)};
  // Only an exact 1 gives one engine; any other count, 0 included, is treated as 2. Both engine
  // blocks are copied either way.
  v.engineCount = s._engineCount == 1 ? 1 : 2;
  const EngineDisplayBlock* engines[2] = {&s._engine1, &s._engine2};
  for (std::size_t i = 0; i < 2; ++i) {
    v.engines[i].rpm = checked(engines[i]->rpm, kBig);
    v.engines[i].temperature = checked(engines[i]->gaugeA, kBig);
    v.engines[i].throttle = checked(engines[i]->gaugeB, kBig);
    v.engines[i].fuel = checked(engines[i]->fuelLb, kBig);
    v.engines[i].afterburner = engines[i]->afterburnerStage;
  }
  v.internalFuel = checked(s._engine1.fuelLb, kBig);

  v.steerpointCount = std::clamp(s._waypointCount, 0, CockpitViewState::kSteerpoints);
  v.currentSteerpoint = s._steerpointIndex;
  for (std::size_t i = 0; i < v.steerpoints.size(); ++i) {
    const WaypointDisplayEntry& w = s._waypoints[i];
    v.steerpoints[i] = {recordText(w.name), checked(w.bearing, 100.0f), checked(w.distance, kBig), w.kind};
  }
  // The same field goes unscaled into waypointTimeMin further down, so this copy is in seconds:
  // 2.5 becomes 150.
  v.timeToSteerpoint = checked(s._steerpointTimeToGo * 60.0, 1.0e9);

  for (std::size_t i = 0; i < v.stations.size(); ++i) {
    const StationDisplayEntry& st = s._stations[i];
    v.stations[i] = {st.weaponModel, st.count, recordText(st.name)};
  }
  v.selectedStation = s._currentStationIndex;
  v.releaseQuantity = s._rippleQuantity;
  v.releaseInterval = s._rippleSpacing;

  for (std::size_t i = 0; i < v.damage.size(); ++i) v.damage[i] = s._failureFlags[i];
  v.radarMode = s._airSensorKind;
  v.radarRangeIndex = s._airRangeIndex;
  v.radarContactCount = std::clamp(s._airTrackCount, 0, CockpitDisplayData::kTracks);
  for (std::size_t i = 0; i < v.radarContacts.size(); ++i) {
    const TrackDisplayEntry& t = s._airTracks[i];
    v.radarContacts[i] = {checked(t.position[0], kBig), checked(t.position[1], kBig), checked(t.position[2], kBig),
                          t.locked, t.designated, t.entityKey, checked(t.speedKt, kBig), checked(t.heading, 100.0f),
                          checked(t.azimuth, 100.0f), checked(t.distance, kBig), checked(t.value14, kBig)};
  }
  v.antennaAzimuth = checked(s._sweepHorizontal, 10.0f);
  v.antennaElevation = checked(s._sweepBar, 10.0f);
  v.radarAzimuthOffset = checked(s._yawChange, 100.0f);
  v.radarScanWidth = checked(s._airSectorWidth, 100.0f);
  v.closureRate = checked(s._closureRate, kBig);
  for (std::size_t i = 0; i < 3; ++i) v.launchRanges[i] = checked(s._weaponEnvelope[i], kBig);
  v.ownX = checked(s._position[0], kBig);
  v.ownY = checked(s._position[1], kBig);
  v.steerpointX = checked(s._steerpointPosition[0], kBig);
  v.steerpointY = checked(s._steerpointPosition[1], kBig);
  for (std::size_t i = 0; i < v.steerpointXs.size(); ++i) {
    v.steerpointXs[i] = checked(s._waypoints[i].x, kBig);
    v.steerpointYs[i] = checked(s._waypoints[i].y, kBig);
  }

  // The ground-emitter sensor's tracks are the anti-radiation page's emitters.
  v.emitterCount = std::clamp(s._groundTrackCount, 0, CockpitDisplayData::kTracks);
  for (std::size_t i = 0; i < v.emitters.size(); ++i) {
    const TrackDisplayEntry& t = s._groundTracks[i];
    // Designated and locked are merged into one flag: either of them gives 1.
    v.emitters[i] = {t.modelNumber, t.designated != 0 || t.locked != 0 ? 1 : 0, t.entityKey, checked(t.azimuth, 100.0f),
                     checked(t.elevation, 100.0f)};
  }
  v.emitterAzimuthOffset = checked(s._groundYawChange, 100.0f);
  v.emitterElevationOffset = checked(s._groundPitchChange, 100.0f);
  v.emitterFieldWidth = checked(s._groundSectorWidth, 100.0f);
  v.emitterInRange = s._groundTargetInRange;
  v.emitterNoSource = s._groundPictureHidden;
  v.laserOn = s._laserOn;
  v.laserSpot = s._laserSpot;
  v.laserRange = checked(s._laserRange, kBig);
  v.radarMapExpanded = s._radarMapExpanded;
  v.radarMapTargetShown = s._radarMapTargetShown;

  v.threatFailed = s._threatFailed;
  // The threats carry no count of their own in the view. Each entry instead gets a last field of 1
  // below this limit and 0 from there on, so with 3 contacts entries 0 to 2 are marked.
  const int threats = std::clamp(s._contactCount, 0, CockpitDisplayData::kContacts);
  for (std::size_t i = 0; i < v.threats.size(); ++i) {
    const ContactDisplayEntry& c = s._contacts[i];
    v.threats[i] = {c.typeCode, checked(c.position[0], kBig), checked(c.position[1], kBig), c.missileInFlight,
                    static_cast<int>(i) < threats ? 1 : 0};
  }
  v.samSiteCount = std::clamp(s._samSiteCount, 0, CockpitDisplayData::kSamSites);
  for (std::size_t i = 0; i < v.samSites.size(); ++i) {
    const SamSiteDisplay& site = s._samSites[i];
    // A site past the count is forced to invalid, whatever its own flag says.
    v.samSites[i] = {checked(site.x, kBig), checked(site.y, kBig), checked(site.radius, kBig),
                     static_cast<int>(i) < v.samSiteCount ? site.valid : 0};
  }

  CockpitViewHud& h = v.hud;
  const HudSymbolsDisplay& hs = s._hudSymbols;
  h.failed = hs.failed;
  h.selection = hs.selection;
  h.cockpitMode = s._systemMode;
  h.autopilotMode = s._autopilotState;
  // Uses printed and not checked: a load factor that is not finite has to stay so for its text to
  // be left out, where checked would make it show as 0.
  h.gLoad = printed(s._loadFactor, 1.0e6);
  h.weaponCount = s._currentWeaponCount;
  h.weaponName = recordText(s._currentWeaponName);
  h.weaponReady = s._weaponReady;
  h.targetPresent = s._targetMarkerFlag != 0 || s._airHasTarget != 0 ? 1 : 0;
  h.targetAngle = checked(s._targetBearing, 100.0f);
  h.targetRangeNm = printed(s._targetRangeNm, 1.0e6);
  h.audio = hs.audio;
  h.weaponTime = printed(s._weaponTimeToImpact, 1.0e6);
  h.weaponTimeShown = hs.weaponTimeShown;
  h.radarAltitude = printed(s._radarAltitude, 1.0e7);
  h.steerpointBearing = checked(s._steerpointBearing, 100.0f);
  h.waypointDistanceNm = printed(s._steerpointDistanceNm, 1.0e6);
  h.waypointTimeMin = printed(s._steerpointTimeToGo, 1.0e7);
  h.flightPath = screenPoint(s._flightPathMarker);
  h.target = screenPoint(s._targetMarker);
  h.rawTarget = screenPoint(s._targetScreen);
  h.targetLabel = recordText(hs.targetLabel);
  h.targetExtra = hs.targetExtra;
  h.seeker = screenPoint(s._weaponCameraPoint);
  h.seekerShown = s._weaponCameraOn;
  h.steerpoint = screenPoint(s._steerpointScreen);
  // Relies on the clamped steerpoint count set earlier in this method.
  h.steerpointShown = v.steerpointCount > 0 ? 1 : 0;
  h.approachLateral = checked(s._approachCourseDeviation, 100.0f);
  h.approachVertical = checked(s._approachGlideDeviation, 100.0f);
  h.gunPipper = screenPoint(s._ballisticScreen);
  h.gunLeadAzimuth = checked(s._gunsightAzimuthLead, 100.0f);
  h.gunLeadElevation = checked(s._gunsightElevationLead, 100.0f);
  h.allowableSteering = checked(hs.allowableSteering, 1.0e4f);
  h.breakAway = hs.breakAway;
  h.pipper = screenPoint(s._pipperScreen);
  h.bombingSubMode = s._pipperMode;
  h.pipperBlink = s._pipperBlink;
  h.releaseCue = hs.releaseCue;
  h.timeToRelease = checked(static_cast<float>(s._timeToImpact), 1.0e6f);
  h.diamond = screenPoint(hs.diamond);
  h.diamondShown = hs.diamondShown;
  h.marked = screenPoint(hs.marked);
  h.markedText = recordText(hs.markedText);
  h.markedShown = hs.markedShown;
  h.pointer = screenPoint(hs.pointer);
  // The loop below walks the view's array and indexes the record's with the same number, so the
  // two sizes must stay equal.
  static_assert(CockpitViewHud::kDirections == HudSymbolsDisplay::kDirections);
  h.directionCount = std::clamp(hs.directionCount, 0, HudSymbolsDisplay::kDirections);
  h.directionsShown = hs.directionsShown;
  for (std::size_t i = 0; i < h.directions.size(); ++i) {
    const HudDirectionDisplay& d = hs.directions[i];
    h.directions[i] = {screenPoint(d.point), checked(d.value, 1.0f), d.flag};
  }
}

// The values are copied into _view at once, but the pointer itself is also kept, without
// ownership. A null state leaves the last view in place; handover still runs and works from it.
void CockpitRender::setCockpitState(const CockpitDisplayData* state) {
  _state = state;
  _hasState = state != nullptr;
  if (state) fillViewState(*state);
  handover();
}

// Finds where the panel lies on the screen and how far down the outside view reaches. It depends
// on both _view and _desc, so it runs after a new state and again when renderFrame has loaded
// another cockpit.
void CockpitRender::handover() {
  if (panelView()) {
    const double pi = 3.1415925;
    const double az = _desc.azimuthAngle * (1.0 / 180.0) * pi;
    const double el = _desc.elevationAngle * (1.0 / 180.0) * pi;
    // Each offset unit moves the panel 20 pixels, and each radian 1920 / az pixels. For an
    // azimuthAngle of 180, az is 3.1415925 and a radian is about 611 pixels, so an offset of 1 and
    // an angle of 0.1 give 20 + 61 = 81. An angle of 0 in the description yields infinity or NaN
    // here, which toPixels turns into 0.
    _panelX = toPixels(20.0 * _view.viewOffsetA, -4000, 4000) + toPixels(1920.0 / az * _view.viewAngleA, -4000, 4000);
    // The panel spans the whole screen width at every pan: beyond these offsets a part of the
    // screen below the view would show neither the panel nor the view.
    _panelX = std::clamp(_panelX, -640, 640);
    _panelY = toPixels(20.0 * _view.viewOffsetB, -4000, 4000) +
              toPixels((_desc.panelHeight + _desc.hudCentreY) / el * _view.viewAngleB, -4000, 4000);
    // At this lower limit the panel's bottom edge falls exactly on screen row 480, so no gap opens
    // beneath it.
    _panelY = std::max(_panelY, 480 - _desc.mainOffsetY - _desc.panelHeight);
    _panelY = std::min(_panelY, 4000);
    // The edge is measured again only after a pan or for a full redraw. The comparison uses
    // _panelX before exclusive mode makes it even, on this call and the next, so that rounding
    // does not defeat the cache.
    if (fullRedraw || _panelX != _edgeCacheX) {
      _edgeCache = _loaded ? panelViewTop(_panelX) : 0;
      _edgeCacheX = _panelX;
    }
    // Rounds up to a multiple of 8: a sum of 301 gives 304, and 304 stays as it is.
    _panelTop = (_edgeCache + _desc.mainOffsetY + _panelY + 7) & ~7;
    // Exclusive mode keeps the pan even by stepping an odd value down: 81 becomes 80 and -3
    // becomes -4.
    if (_exclusive && (_panelX & 1)) --_panelX;
    if (_view.viewMode != _previous.viewMode) ++_panelTop;
    // Clamped last, so neither the rounding nor the step for a changed view mode can take it off
    // the screen.
    _panelTop = std::clamp(_panelTop, 0, 480);
  } else {
    _panelX = _panelY = 0;
    // Without a panel the outside view gets the full 480 rows.
    _panelTop = 480;
  }
}

// Returns 1 when the frame was handled and 0 when there is no loaded cockpit or no target. Both
// the mouse position and _frameTime are taken before the loaded check, so they keep up even while
// nothing is drawn.
int CockpitRender::renderFrame(std::int64_t timeOfDayMs, int mouseX, int mouseY) {
  ++_frames;
  onMouseMove(mouseX, mouseY);
  _frameTime = kov::platform::timeGetTime();
  if (!_loaded) return 0;
  _lastTimeOfDay = timeOfDayMs;
  // A changed type is loaded on the spot. handover then has to run again, because the panel
  // position was worked out from the old cockpit's sizes and angles.
  if (_view.cockpitType != _cockpitType) {
    if (!load(_view.cockpitType, timeOfDayMs)) return 0;
    handover();
  }
  if (_view.viewMode != _previous.viewMode) fullRedraw = true;
  if (_view.colourStep != _previous.colourStep) setColourStep(std::min(_view.colourStep, 10));
  int result = 1;
  if (!_target) result = 0;
  else if (panelView()) result = renderPanelPasses();
  else if (_view.viewMode == 5) result = renderHudView();
  else if (fullScreenMfdView()) result = renderFullScreenMfd();
  else result = renderOutsideView();
  _doubleClick = false;
  // The message list serves one frame only, so it has to be supplied again before the next one.
  _messages = nullptr;
  // Saved after drawing, since the drawing code may still compare the new state with the old.
  _previous = _view;
  return result;
}

// Gathers borrowed pointers to the current surfaces. Build it afresh for each use, since a load
// replaces the strips and the light sheet.
cockpitview::LightTargets CockpitRender::lightTargets() {
  cockpitview::LightTargets t;
  t.sheet = _lightSheet.get();
  t.screen = _target;
  for (int i = 0; i < 6; ++i) t.strips[static_cast<std::size_t>(i)] = _strips[static_cast<std::size_t>(i)].get();
  t.stripTop = _desc.stripTop;
  // The panel's left edge on the screen. At pan 0 it is -640, so the screen shows panel columns
  // 640 to 1279; at the pan limits of -640 and 640 it shows columns 0 to 639 and 1280 to 1919.
  t.screenX = -_panelX - 640;
  t.screenY = _panelY + _desc.mainOffsetY;
  t.complex = _complex;
  return t;
}

// Sets every attribute the text passes rely on, as a fresh context brings its own defaults. The
// pen takes the current colour step while the text colour is the caller's choice.
void CockpitRender::prepareDc(DeviceContext& dc, std::uint32_t textColour) {
  dc.selectPen(kov::platform::Pen::solid(rgbOf(stepColour()), 1));
  dc.selectFont(_stockFont);
  dc.selectBrush(kov::platform::Brush::none());
  dc.setTextColor(rgbOf(textColour));
  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
}

// Draws in numbered passes whose order counts: 0 and 1 come before the panel strips, 2 follows
// them, 4 needs a device context, and 3 comes last, on top of the text. The redraw flags are
// cleared only at the end, so a frame that stops early leaves them set for the next one.
int CockpitRender::renderPanelPasses() {
  if (_panelX != _prevPanelX || _panelY != _prevPanelY) redraw = true;
  _fontSelector = 0;
  CockpitInstruments& in = *_instruments;
  for (int mfd = 0; mfd < 3; ++mfd) in.drawMfd(*this, 0, nullptr, mfd);
  in.drawLensHorizon(*this, 1);
  for (int mfd = 0; mfd < 3; ++mfd) in.drawMfd(*this, 1, nullptr, mfd);
  in.drawLensHorizon(*this, 2);

  // After a pan or a full redraw the strips are drawn with the limit at 480, the whole screen
  // height. Otherwise _panelTop is the limit, and the panel items are refreshed one by one in pass
  // 2.
  if (fullRedraw || redraw) {
    // A failed draw ends the frame, because the surfaces may have been replaced meanwhile. _loaded
    // tells whether a usable cockpit is left.
    if (!drawPanelStrips(_panelX, _panelY, 480)) return _loaded ? 1 : 0;
  } else {
    if (!drawPanelStrips(_panelX, _panelY, _panelTop)) return _loaded ? 1 : 0;
    in.drawGauges(*this, 2, nullptr);
    in.drawPanelThreats(*this, 2);
    drawPanelMessageLines(2, nullptr);
    drawPanelCountermeasures(2, nullptr);
    drawPanelFuel(2, nullptr);
  }
  if (!_loaded) return 0;  // a lost surface that could not be reloaded
  if (_exclusive) restorePanelUnder();
  in.drawTapes(*this, 2);
  for (int mfd = 0; mfd < 3; ++mfd) in.drawMfd(*this, 2, nullptr, mfd);
  in.drawHud(*this, 2, nullptr);
  // Remembered only once the strips are drawn, so a frame that ended early still counts as a pan
  // next time.
  _prevPanelX = _panelX;
  _prevPanelY = _panelY;

  // The text pass is skipped while the target is lost or locked. The braces end the context's life
  // before pass 3 draws on the same surface.
  if (!_target->isLost() && !_target->locked()) {
    DeviceContext dc(*_target);
    prepareDc(dc, stepColour());
    in.drawHudPointer(*this, dc);
    in.drawGauges(*this, 4, &dc);
    in.drawHud(*this, 4, &dc);
    drawFrameRate(dc, 590, 0);
    drawMessages(dc);
    dc.setTextColor(rgbOf(0x00FF00));
    for (int mfd = 0; mfd < 3; ++mfd) in.drawMfd(*this, 4, &dc, mfd);
    drawPanelMessageLines(4, &dc);
    drawPanelCountermeasures(4, &dc);
    drawPanelFuel(4, &dc);
    if (_desc.horizonOnMfd == 0) in.drawPanelHorizon(*this, 4, &dc);
  }
  in.drawHudFrame(*this);
  for (int mfd = 0; mfd < 3; ++mfd) in.drawMfd(*this, 3, nullptr, mfd);
  if (_desc.horizonOnMfd == 0) in.drawPanelHorizon(*this, 3, nullptr);
  in.drawPanelThreats(*this, 3);
  const std::uint32_t now = _frameTime;
  // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10 is
  // 32 ms. The cap of 60000 keeps a long pause within the int range.
  const int elapsed = static_cast<int>(std::min<std::uint32_t>(now - _lastLightTime, 60000u));
  cockpitview::LightTargets t = lightTargets();
  const bool lightChanged = _lights.draw(_view.lights, _view.animatedLight, _view.threeStateLights, t, fullRedraw, elapsed);
  _lastLightTime = now;
  if (t.lost) reloadAfterLostSurface();
  // From here bitmap text uses the strip in the chosen colour step; the passes before it used
  // strip 0, which keeps the sheet's colours.
  _fontSelector = 1;
  in.drawHud(*this, 3, nullptr);
  fullRedraw = false;
  // A light that changed in this frame asks for the panel to be redrawn in the next.
  redraw = lightChanged;
  return 1;
}

// Draws the head-up display without the panel: pass 4 through a device context, then pass 3 with
// the recoloured font strip. The MFD text pass runs only when the description sets debug.
int CockpitRender::renderHudView() {
  setCursorShape(0);
  _fontSelector = 0;
  if (!_target->isLost() && !_target->locked()) {
    DeviceContext dc(*_target);
    prepareDc(dc, stepColour());
    _instruments->drawHud(*this, 4, &dc);
    drawFrameRate(dc, 590, 0);
    drawMessages(dc);
    if (_desc.debug)
      for (int mfd = 0; mfd < 3; ++mfd) _instruments->drawMfd(*this, 4, &dc, mfd);
  }
  _fontSelector = 1;
  _instruments->drawHud(*this, 3, nullptr);
  fullRedraw = redraw = false;
  return 1;
}

// The context is closed before the MFD is painted, as both draw on the same target.
int CockpitRender::renderFullScreenMfd() {
  if (!_target->isLost() && !_target->locked()) {
    DeviceContext dc(*_target);
    prepareDc(dc, 0x008000);
    drawFrameRate(dc, 590, 0);
  }
  const bool painting = _instruments->drawFullScreenMfd(*this);
  fullRedraw = redraw = false;
  if (painting) {
    // The bezel was painted over the cursor: hide the shape and save the background under
    // the sprite afresh.
    setCursorShape(0);
    drawCursor(1);
  }
  return 1;
}

// Leaves the redraw flags alone, so a redraw asked for during an outside view is still pending
// when the panel returns.
int CockpitRender::renderOutsideView() {
  setCursorShape(0);
  if (!_target->isLost() && !_target->locked()) {
    DeviceContext dc(*_target);
    prepareDc(dc, stepColour());
    drawFrameRate(dc, 590, 0);
    drawMessages(dc);
  }
  return 1;
}

void CockpitRender::drawMessages(DeviceContext& dc) {
  const std::uint32_t now = _frameTime;
  _caretTime += now - _lastMessageTime;
  // The caret flips once more than 400 ms have gathered. The remainder is dropped, so the blink
  // period stretches slightly with the frame time.
  if (_caretTime > 400) {
    _caretTime = 0;
    _caretVisible = !_caretVisible;
  }
  dc.selectFont(_smallFont);
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
  if (_messages) {
    const int n = std::clamp(_messages->lineCount, 0, CockpitMessageList::kLines);
    // The newest 15 slots at most, empty ones skipped, 14 lines at most, oldest on top.
    std::array<std::string_view, 14> shown;
    std::size_t count = 0;
    // The bound equals the smaller of n and 15. Slot 0 is the newest, so with 20 lines slots 0 to
    // 14 are looked at, and the loop stops early once 14 of them were not empty.
    for (int i = 0; i < n - std::max(n - 15, 0) && count < shown.size(); ++i) {
      const std::string_view line = _messages->line(i);
      if (!line.empty()) shown[count++] = line;
    }
    // Walks the collected lines backwards to put the oldest on top: with three lines, shown[2]
    // goes to y 10, shown[1] to 25 and shown[0] to 40.
    for (std::size_t k = 0; k < count; ++k) dc.textOut(4, 10 + 15 * static_cast<int>(k), shown[count - 1 - k]);
  }
  for (std::size_t i = 0; i < _view.scoreLines.size(); ++i)
    dc.textOut(520, 10 + 15 * static_cast<int>(i), _view.scoreLines[i]);
  if (_view.timeCompression > 1.0f && std::isfinite(_view.timeCompression)) {
    char text[24];
    // The fraction is cut off, so 4.7 prints as 4X. The cap keeps both the cast and the text
    // buffer within bounds.
    std::snprintf(text, sizeof text, "%1dX", static_cast<int>(std::min(_view.timeCompression, 1.0e6f)));
    dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_TOP);
    dc.textOut(630, 10, text);
  }
  // Puts back the alignment and font from prepareDc, which the passes after this call draw with.
  dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
  dc.selectFont(_stockFont);
  _lastMessageTime = now;
}

// Measures over 30 calls and keeps showing the last result in between, so the time of a single
// slow frame is averaged out.
void CockpitRender::drawFrameRate(DeviceContext& dc, int x, int y) {
  if (_desc.frameRate) {
    if (_frameCounter == 30) {
      // At least 1 ms, so the division below cannot meet zero. 30 frames in 600 ms give 30000 /
      // 600 = 50.00.
      const std::uint32_t ms = std::max<std::uint32_t>(1, _frameTime - _frameRateTime);
      char text[32];
      std::snprintf(text, sizeof text, "FR:%5.2f", 30000.0 / ms);
      _frameRateText = text;
      _frameCounter = 0;
      _frameRateTime = _frameTime;
    }
    ++_frameCounter;
    dc.setTextAlign(kov::platform::TA_LEFT | kov::platform::TA_TOP);
    dc.textOut(x, y, _frameRateText);
    // The context is left right-aligned when the rate is shown. Drawing that follows has to set
    // its own alignment, as drawMessages does.
    dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_TOP);
  }
}

// Repaints a 32 by 32 square of panel around each of the three remembered points, in exclusive
// mode only.
void CockpitRender::restorePanelUnder() {
  for (int i = 2; i >= 0; --i) {
    const CockpitPoint p = _previousPoints[static_cast<std::size_t>(i)];
    // Turns a screen point into panel coordinates, the reverse of the shift in lightTargets, and
    // steps back 16 to the square's corner. At pan 0 a point at x 320 gives 320 - 16 + 640 = 944.
    restorePanelArea(p.x - 16 + _panelX + 640, p.y - 16 - _panelY - _desc.mainOffsetY, 32, 32);
  }
}

// releaseSurfaces goes first because it reads _loaded to decide about the instruments. The target,
// state and messages are borrowed, so their pointers are dropped and nothing is deleted.
void CockpitRender::releaseResources() {
  releaseSurfaces();
  _loaded = false;
  _target = nullptr;
  _state = nullptr;
  _messages = nullptr;
}

// Reads a description of its own, so it works without a loaded cockpit and leaves the current one
// untouched. On failure *info is not written.
bool CockpitRender::getCockpitInfo(CockpitInfo* info, int cockpitType) {
  if (!info || cockpitType < 0 || cockpitType > 8) return false;
  std::string dir = kov::platform::profileString("Render", "CockpitDir", "", kov::platform::resolvePath(".\\brix.ini"));
  // The folder is used as a plain prefix for file names, so a separator is added when it lacks
  // one. An empty setting stays empty.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  cockpitview::CockpitDescription d;
  if (!d.readCockpit(dir, cockpitType)) {
    kov::platform::traceMessage("Global fail detection.");
    return false;
  }
  *info = {d.mfdCount(), d.rwrActive, d.horizonOnMfd};
  return true;
}

// Bitmap text.

int CockpitRender::glyphX(unsigned char c) { return glyphTable()[c]; }

// Draws 5 by 5 cells with the left edge of the first at x. length is an upper limit, and a zero
// byte ends the text sooner. Without a font strip or text nothing is drawn.
void CockpitRender::drawTextLeft(int x, int y, Surface& target, const char* text, int length) {
  Surface* strip = _fontStrip[static_cast<std::size_t>(_fontSelector)].get();
  if (!strip || !text) return;
  for (int i = 0; i < length && text[i]; ++i, x += 5) {
    const int g = glyphX(static_cast<unsigned char>(text[i]));
    blit(target, x, y, *strip, Rect{g, 0, g + 5, 5}, true);
  }
}

// Here x is the edge just past the last character, and the text is drawn from its end backwards.
// "12" at x 100 puts the 2 at 95 and the 1 at 90.
void CockpitRender::drawTextRight(int x, int y, Surface& target, const char* text, int length) {
  Surface* strip = _fontStrip[static_cast<std::size_t>(_fontSelector)].get();
  if (!strip || !text) return;
  // The real length is needed first, because a text shorter than length must still end at x.
  int n = 0;
  while (n < length && text[n]) ++n;
  for (int i = n - 1; i >= 0; --i) {
    x -= 5;
    const int g = glyphX(static_cast<unsigned char>(text[i]));
    blit(target, x, y, *strip, Rect{g, 0, g + 5, 5}, true);
  }
}

void CockpitRender::postGameEvent(int code, int a, int b) {
  if (_gameEvents) _gameEvents(code, a, b);
}

// Counts every click but keeps the details of the latest alone, so a second click before they are
// read replaces the first.
void CockpitRender::noteClick(int kind, unsigned flags, int x, int y) {
  ++_clicks;
  _lastClick = Click{kind, flags, x, y};
}
