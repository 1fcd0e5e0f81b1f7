// The cockpit's system (master) mode and MFD pages: the selected weapon chooses the
// system mode; the system mode chooses the mode handler, the overlay (a weapon seeker or
// the FLIR pod), the pages the MFDs show and whether the anti-radiation radar runs.
#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"

namespace {

// The pages the rules name.
constexpr std::int32_t kNavigationPage = 0;
constexpr std::int32_t kGroundPage = 1;
constexpr std::int32_t kRadarPage = 2;
constexpr std::int32_t kSeekerPage = 5;
constexpr std::int32_t kFlirPage = 6;
constexpr std::int32_t kAntiRadiationPage = 10;
// The overlays: 1 the guided weapon's seeker, 2 the FLIR pod.
constexpr std::int32_t kSeekerOverlay = 1;
constexpr std::int32_t kFlirOverlay = 2;
// The mode handler of the anti-radiation missile.
constexpr std::int32_t kAntiRadiationHandler = 8;
// The sensor mode whose current track is a ground target.
constexpr std::int32_t kGroundTrackMode = 5;

}  // namespace

std::int32_t MCockpit::selectedWeaponModel() {
  // Without a station the model is 0, so callers can compare the result directly and need no null
  // check.
  StoreStation* station = _sms.stations().selectNext() ? _sms.stations().currentStation() : nullptr;
  return station ? station->kind() : 0;
}

// Call this before applySystemMode, which acts on the pair of modes stored here. A weapon outside
// the listed kinds leaves the mode as it was, so the previous and current modes become equal.
// airToAir matters for the gun alone.
void MCockpit::selectSystemMode(int airToAir) {
  _previousSystemMode = _systemMode;
  switch (selectedWeaponModel()) {
    case StoreKind::kBombA:
    case StoreKind::kBombB:
    case StoreKind::kRocketPod:
      _systemMode = 1;
      break;
    case StoreKind::kGun:
      _systemMode = airToAir != 0 ? 3 : 2;
      break;
    case StoreKind::kInfraredA:
    case StoreKind::kInfraredB:
    case StoreKind::kAntiRadiation:
    case StoreKind::kRadarA:
    case StoreKind::kRadarB:
      _systemMode = 4;
      break;
    case StoreKind::kDesignatedA:
    case StoreKind::kDesignatedB:
      _systemMode = 6;
      break;
    case StoreKind::kGuidedBomb:
      _systemMode = 5;
      break;
    default:
      break;
  }
}

// Picks the MFD that may lose its page: the first entry that does not hold the radar page. With
// pages {2, 0, 1} the result is 1. If all three hold the radar page, entry 0 is given up.
int MCockpit::freeMfd() const {
  if (_mfdCount != 2 && _mfdCount != 3) return 0;
  // With two MFDs the third entry still counts: it holds a page though it is not shown.
  for (int i = 0; i < 3; ++i)
    if (_mfdPages[static_cast<std::size_t>(i)] != kRadarPage) return i;
  return 0;
}

bool MCockpit::isPageShown(std::int32_t page) const {
  // The count bounds the loop over the three page entries, so a count outside 1 to 3 means that
  // nothing is shown.
  if (_mfdCount < 1 || _mfdCount > 3) return false;
  for (int i = 0; i < _mfdCount; ++i)
    if (_mfdPages[static_cast<std::size_t>(i)] == page) return true;
  return false;
}

// A result of 0 means either the first MFD or that the page was not found. Check isPageShown
// first, as the callers here do, or an unrelated page gets overwritten.
int MCockpit::mfdOfPage(std::int32_t page) const {
  if (_mfdCount < 1 || _mfdCount > 3) return 0;
  for (int i = 0; i < _mfdCount; ++i)
    if (_mfdPages[static_cast<std::size_t>(i)] == page) return i;
  return 0;
}

void MCockpit::nextOfThree(std::int32_t* value) {
  KOV_ASSERT(value != nullptr);
  *value = (*value + 1) % 3;
}

void MCockpit::putPageUp(std::int32_t page, std::int32_t* replaced) {
  // A page already up leaves *replaced untouched. Otherwise a second call would record the page as
  // its own predecessor and the page to go back to would be lost.
  if (isPageShown(page)) return;
  std::int32_t& shown = _mfdPages[static_cast<std::size_t>(freeMfd())];
  // shown is a reference into _mfdPages, so the old page must be copied out before the assignment
  // below. With {2, 0, 1} and page 5, *replaced gets 0 and the pages become {2, 5, 1}.
  if (replaced) *replaced = shown;
  shown = page;
}

void MCockpit::restorePagesAfterOverlay() {
  // Only the modes that switch an overlay on, 5 and 6, leave pages to take back. The test relies
  // on _previousSystemMode, which selectSystemMode sets.
  if (_overlayIndex == 0 || (_previousSystemMode != 5 && _previousSystemMode != 6)) return;
  if (isPageShown(kSeekerPage)) _mfdPages[static_cast<std::size_t>(mfdOfPage(kSeekerPage))] = _pageBeforeSeeker;
  if (isPageShown(kFlirPage) && _previousSystemMode == 5 && _systemMode != 5)
    _mfdPages[static_cast<std::size_t>(mfdOfPage(kFlirPage))] = _pageBeforeFlir;
  // Clearing the index comes last because the first test needs it. From here on toggleWeaponCamera
  // does nothing until an overlay is selected again.
  _overlayIndex = 0;
}

void MCockpit::toggleWeaponCamera(CEntity* weapon, const OverlayTarget* target) {
  // The caller must set _overlayIndex first, or the whole call is ignored.
  if (_overlayIndex == 0) return;
  // A target without an entity is a bare point: _overlayHasTarget becomes true while
  // _overlayTracking stays 0.
  _overlayTracking = target && target->entity ? 1 : 0;
  _overlayHasTarget = target != nullptr;
  _overlayTarget = target ? *target : OverlayTarget{};
  // With no weapon the new target is kept, but the weapon, its model and the aircraft's view stay
  // as they were.
  if (!weapon) return;
  _overlayWeapon = weapon;
  _overlayWeaponModel = selectedWeaponModel();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (link) {
    link->setWeaponView(*weapon, currentSimTime());
    link->followSecondViewZoom();
  }
}

bool MCockpit::sensorTargetRule(OverlayTarget* out) {
  KOV_ASSERT(out != nullptr);
  if (_sensors.inAirBand()) return false;
  // Either a current record in the ground track mode or a target held by the sensors is enough.
  // *out is written only on success, so a caller may keep its old value after false.
  const bool tracked = (_sensors.mode() == kGroundTrackMode && _sensors.currentRecord()) || _sensors.hasTarget();
  CEntity* target = tracked ? sensorTarget() : nullptr;
  if (!target) return false;
  *out = OverlayTarget{};
  out->entity = target;
  return true;
}

void MCockpit::selectFlirOverlay() {
  // Set before any toggleWeaponCamera call, which returns at once while the index is 0. The target
  // is then chosen in order: a sensor target, the designated point, or none.
  _overlayIndex = kFlirOverlay;
  OverlayTarget target;
  if (sensorTargetRule(&target)) {
    overlayTargetRecord = target;
  } else if (_pointDesignation) {
    // Resetting the record leaves no entity from an earlier target, so the overlay looks at the
    // point instead of tracking.
    overlayTargetRecord = OverlayTarget{};
    aimedPoint(&overlayTargetRecord.point);
  } else {
    toggleWeaponCamera(_sms.flirPod(), nullptr);
    return;
  }
  toggleWeaponCamera(_sms.flirPod(), &overlayTargetRecord);
}

std::int32_t MCockpit::overlayGuidanceState() const { return _modeHandlers.cameraGuidanceState(_overlayIndex); }

// True for an overlay with no target at all as well as for one aimed at a point, since both have
// _overlayTracking at 0.
bool MCockpit::overlayLooksAtPoint() const { return _overlayIndex != 0 && !_overlayTracking; }

bool MCockpit::aimedPoint(Vector3* out) const {
  KOV_ASSERT(out != nullptr);
  // Where the pilot aims: the point the sensors designated.
  *out = _sensors.designatedPoint();
  return _sensors.pointDesignated();
}

std::int32_t MCockpit::steerpointIndex() const { return _navigation.steerpointIndex(); }

void MCockpit::stepSteerpoint(bool forward) {
  if (forward) _navigation.nextSteerpoint();
  else _navigation.previousSteerpoint();
}

void MCockpit::enterModeHandler(std::int32_t index) { setCurrentMode(index); }

void MCockpit::leaveModeHandler(std::int32_t index) { (void)index; }

// Run after selectSystemMode. _modeIndex still names the old handler until the switch, so the
// anti-radiation state is undone first, then the new handler, pages and overlay are set, and the
// handler is entered last.
void MCockpit::applySystemMode() {
  leaveModeHandler(_modeIndex);
  const std::int32_t weapon = selectedWeaponModel();
  if (_modeIndex == kAntiRadiationHandler) {
    // The radar keeps running when the same kind of missile is selected again.
    if (!(_systemMode == 4 && weapon == StoreKind::kAntiRadiation)) _radar.switchOff();
    if (isPageShown(kAntiRadiationPage)) {
      // The remembered page may itself belong to an overlay, so the lookup goes one step further
      // back. From {2, 0, 1}, the FLIR page replaces 0, then the anti-radiation page replaces 6;
      // on leaving, 6 resolves to _pageBeforeFlir, which is 0.
      const std::int32_t back = _pageBeforeAntiRadiation == kSeekerPage ? _pageBeforeSeeker
                                : _pageBeforeAntiRadiation == kFlirPage ? _pageBeforeFlir
                                                                        : _pageBeforeAntiRadiation;
      _mfdPages[static_cast<std::size_t>(mfdOfPage(kAntiRadiationPage))] = back;
    }
  }
  switch (_systemMode) {
    case 0:
      _modeIndex = 0;
      putPageUp(kNavigationPage, nullptr);
      break;
    case 1:
      _modeIndex = 5;
      putPageUp(kGroundPage, nullptr);
      _modeHandlerWeapons[5] = weapon;
      restorePagesAfterOverlay();
      break;
    case 2:
      _modeIndex = 4;
      putPageUp(kGroundPage, nullptr);
      restorePagesAfterOverlay();
      break;
    case 3:
      _modeIndex = 3;
      putPageUp(kRadarPage, nullptr);
      restorePagesAfterOverlay();
      break;
    case 4:
      // The infrared kinds choose a handler but put no page up.
      if (weapon == StoreKind::kInfraredA || weapon == StoreKind::kInfraredB) {
        _modeIndex = 1;
      } else if (weapon == StoreKind::kAntiRadiation) {
        _modeIndex = kAntiRadiationHandler;
        putPageUp(kAntiRadiationPage, &_pageBeforeAntiRadiation);
        _radar.switchOn();
      } else if (weapon == StoreKind::kRadarA || weapon == StoreKind::kRadarB) {
        _modeIndex = 2;
        putPageUp(kRadarPage, nullptr);
      }
      // Runs after the new page is up. If that page took the overlay page's place, isPageShown no
      // longer finds the overlay page and the new page stays.
      restorePagesAfterOverlay();
      break;
    case 5:
      if (_flirPod) {
        _modeIndex = 6;
        _modeHandlerWeapons[6] = weapon;
        putPageUp(kFlirPage, &_pageBeforeFlir);
        selectFlirOverlay();
      } else {
        // Without a FLIR pod the guided bomb gets the same handler and page as the weapons of mode
        // 1.
        _modeIndex = 5;
        putPageUp(kGroundPage, nullptr);
        _modeHandlerWeapons[5] = weapon;
      }
      break;
    case 6: {
      _modeIndex = 7;
      _overlayIndex = kSeekerOverlay;
      putPageUp(kSeekerPage, &_pageBeforeSeeker);
      // A FLIR page still up gives way to the page it had replaced. If that was the seeker page,
      // now already shown, the ground page is used so that the seeker does not appear twice.
      if (isPageShown(kFlirPage))
        _mfdPages[static_cast<std::size_t>(mfdOfPage(kFlirPage))] =
            _pageBeforeFlir == kSeekerPage ? kGroundPage : _pageBeforeFlir;
      CEntity* selected = _sms.stations().selectNext();
      OverlayTarget target;
      // Only kDesignatedA takes over the sensor target; kDesignatedB starts its camera without
      // one.
      if (weapon == StoreKind::kDesignatedA && sensorTargetRule(&target)) {
        overlayTargetRecord = target;
        toggleWeaponCamera(selected, &overlayTargetRecord);
      } else {
        toggleWeaponCamera(selected, nullptr);
      }
      break;
    }
    default:
      break;
  }
  enterModeHandler(_modeIndex);
}
