/*
 * Runs the preferences screen: its pages work on one edited copy of the game settings, and
 * showPage closes the old page before opening the next. The bitmap pages draw by copying boxes
 * from a plain or a lit picture, and a press changes the copy and renders again. Some sound
 * changes are heard at once, so leaving without accepting has to put them back. confirmLeave
 * compares the copy with the live settings, asks, and on yes lets applyChanges carry it over. The
 * destructor saves the live settings to prefs.dat.
 */
#include "menu/preferences_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "platform/audio_mixer.h"
#include "platform/paths.h"
#include "sound/sound_unit.h"

namespace pf = kov::platform;
namespace L = prefs_layout;

namespace {

// May be null, so callers test it before use.
MenuShell* shell() { return UpLink<MenuShell>::get(); }

const char* const kPageNames[5] = {"Sound", "Graphics", "Controls", "Devices", "Gameplay"};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Without a sound manager or an output the slider stands in the middle. This volume lives in the
// mixer and not in the edited copy, so hasChanges does not look at it.
float getMixerVolume() {
  pf::AudioOutput* out = soundMngrPtr ? soundMngrPtr->output() : nullptr;
  return out ? out->mixer().masterVolume() : 0.5f;
}

void setMixerVolume(float volume) {
  if (pf::AudioOutput* out = soundMngrPtr ? soundMngrPtr->output() : nullptr) out->mixer().setMasterVolume(clamp01(volume));
}

// ---- the page base ---------------------------------------------------------------------

CPrefPage::CPrefPage(CPreferencesScreen* screen, const std::string& base)
    : CBitmapPanel(menuPath("Bmp\\Pref\\" + base + "_0.bmp")), _screen(screen) {
  // The _0 and _1 pictures share one layout: lit copies the same rectangle from either, so a box
  // must lie at the same place in both.
  _lit = loadMenuPicture("Bmp\\Pref\\" + base + "_1.bmp");
  _knob = loadMenuPicture("Bmp\\Pref\\slider.bmp");
}

int CPrefPage::create(pf::Window* parent, int x, int y) {
  if (!CBitmapPanel::create(parent, x, y)) return 0;
  // CDevicesPage clears the flag in its constructor and so gets no button.
  if (_withDefaults) createDefaultsButton();
  render();
  return 1;
}

int CPrefPage::destroy() {
  _defaults.destroy();
  return CBitmapPanel::destroy();
}

void CPrefPage::createDefaultsButton() { _defaults.create(this, L::kDefaultsX, L::kDefaultsY, "Bmp\\Pref\\DefBut"); }

// The track starts at 19 and is 400 wide, so x = 119 gives 100 / 400 = 0.25. The clamp matters for
// drags, which go on beyond both ends of the track.
float CPrefPage::sliderValue(int x) { return clamp01(static_cast<float>(x - L::kTrackX) / static_cast<float>(L::kTrackWidth)); }

// A higher factor gives a lower frame, rounded to the nearest: 0 gives frame 24, 1.0 gives 24 - 20
// = 4, and the clamp holds larger factors at frame 0.
int CPrefPage::scoreFrame(float factor) {
  return std::clamp(24 - static_cast<int>(factor * 20.0f + 0.5f), 0, L::kScoreFrames - 1);
}

// Copies one box to its own place, so lighting and clearing are the same step with another source.
// Does nothing while the surface or the picture is missing.
void CPrefPage::lit(const L::Box& b, bool set) {
  const Picture& from = set ? _lit : _source;
  if (!_surface || !from) return;
  const pf::Rect area{b.left, b.top, b.right, b.bottom};
  copyPicture(*_surface, b.left, b.top, *from, &area);
}

void CPrefPage::drawSlider(const L::Box& track, float value) {
  if (!_surface) return;
  // The whole track goes back to plain first, because the fill drawn before may have been longer
  // than the new one.
  lit(track, false);
  // A value of 0.25 lights 100 of the 400 pixels.
  const int filled = static_cast<int>(static_cast<float>(L::kTrackWidth) * clamp01(value));
  lit({track.left, track.top, track.left + filled, track.bottom}, true);
  if (!_knob) return;
  // The knob picture holds the image in its upper half and the mask in its lower. The mask has to
  // be combined with And before the image is added with Or; the other way round it would cut into
  // the image just drawn.
  const int half = _knob->height() / 2;
  // The track begins at 19, so 13 puts the knob's left edge six pixels before the end of the fill.
  const int kx = 13 + filled;
  const pf::Rect mask{0, half, _knob->width(), 2 * half}, image{0, 0, _knob->width(), half};
  copyPicture(*_surface, kx, track.top, *_knob, &mask, RasterOp::And);
  copyPicture(*_surface, kx, track.top, *_knob, &image, RasterOp::Or);
}

// Each track is widened by a knob's width on both sides, so the knob can still be caught when it
// stands at an end. Returns the first hit, or -1 for none.
int CPrefPage::sliderAt(const L::Box* sliders, int count, int x, int y) const {
  const int widen = _knob ? _knob->width() : 0;
  for (int k = 0; k < count; ++k) {
    const L::Box& b = sliders[k];
    if (L::Box{b.left - widen, b.top, b.right + widen, b.bottom}.contains(x, y)) return k;
  }
  return -1;
}

pf::LRESULT CPrefPage::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_LBUTTONDOWN:
      onPress(mouseX(lParam), mouseY(lParam));
      return 0;
    case pf::WM_MOUSEMOVE:
      // Moves count as a drag only while this page holds the capture, which a press on a slider
      // takes.
      if (pf::windowSystem().capture() == handle()) onDrag(mouseX(lParam), mouseY(lParam));
      return 0;
    case pf::WM_LBUTTONUP:
      if (pf::windowSystem().capture() == handle()) pf::windowSystem().releaseCapture();
      // Called for each button release, with or without capture, so an override has to cope with
      // nothing being held.
      onRelease();
      return 0;
    case pf::WM_COMMAND:
      if (pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kClicked &&
          static_cast<pf::WindowHandle>(lParam) == _defaults.handle()) {
        // The onDefaults overrides only set values, so the drawing follows here.
        onDefaults();
        render();
      }
      return 0;
    default: return CBitmapPanel::windowProc(message, wParam, lParam);
  }
}

// ---- sound -----------------------------------------------------------------------------

CSoundPage::CSoundPage(CPreferencesScreen* screen) : CPrefPage(screen, "Sound") {}

// The samples belong to this class, and a virtual call from the base destructor would no longer
// reach this destroy.
CSoundPage::~CSoundPage() { CSoundPage::destroy(); }

int CSoundPage::create(pf::Window* parent, int x, int y) {
  // Only empty slots are loaded, so a second create does not load a sample twice. Without a sound
  // manager the page still works, but silently.
  if (soundMngrPtr) {
    static const char* const kFiles[3] = {"Wav\\Pref\\Engines.wav", "Wav\\Pref\\Sfx.wav", "Wav\\Pref\\Speech.wav"};
    for (int k = 0; k < 3; ++k)
      if (!_samples[static_cast<std::size_t>(k)]) _samples[static_cast<std::size_t>(k)] = soundMngrPtr->loadSample(menuPath(kFiles[k]), 0, 1);
  }
  return CPrefPage::create(parent, x, y);
}

int CSoundPage::destroy() {
  // Stops the test sound before its sample is unloaded. The slots are zeroed below, so the
  // destructor may call destroy again after leavePage has done so.
  onRelease();
  if (soundMngrPtr)
    for (std::uint32_t& s : _samples)
      if (s) soundMngrPtr->unloadSample(s), s = 0;
  return CPrefPage::destroy();
}

float CSoundPage::sliderValueOf(int index) const {
  const CGameSettings& e = _screen->edit();
  switch (index) {
    case 0: return getMixerVolume();
    case 1: return e.musicVolume;
    case 2: return e.engineVolume;
    case 3: return e.effectsVolume;
    default: return e.speechVolume;
  }
}

// Slider 0 goes straight to the mixer, the others into the edited copy. Music and click volume
// also change at once, which is why confirmLeave sets them back on a no.
void CSoundPage::setSlider(int index, float v) {
  CGameSettings& e = _screen->edit();
  MenuShell* s = shell();
  switch (index) {
    case 0: setMixerVolume(v); break;
    case 1:
      e.musicVolume = v;
      CMenuWnd::setMusicVolume(v);
      break;
    case 2: e.engineVolume = v; break;
    case 3:
      e.effectsVolume = v;
      if (s) s->setClickVolume(v);
      break;
    default: e.speechVolume = v; break;
  }
  // _testPlay is set only while a slider with a test sound is held, so the sound follows the drag.
  if (_testPlay && soundMngrPtr) soundMngrPtr->setVolume(_testPlay, v);
  render();
}

void CSoundPage::onPress(int x, int y) {
  if (L::kMuteBox.contains(x, y)) {
    CGameSettings& e = _screen->edit();
    // The shell hears the change at once while the live setting keeps its old value, which the
    // screen's destructor goes back to unless the change was applied.
    e.soundMuted = e.soundMuted ? 0 : 1;
    if (MenuShell* s = shell()) s->setSoundMuted(e.soundMuted != 0);
    render();
    return;
  }
  const int k = sliderAt(L::kSoundSliders, 5, x, y);
  if (k < 0) return;
  _dragging = k;
  // With the capture, moves and the release still arrive when the mouse leaves the page, so the
  // test sound gets stopped.
  pf::windowSystem().setCapture(handle());
  const float v = sliderValue(x);
  // The engine, effects and speech sliders play their test sound while held.
  if (k >= 2 && soundMngrPtr) {
    // Sliders 2, 3 and 4 use samples 0, 1 and 2, in the order of kFiles.
    const std::uint32_t sample = _samples[static_cast<std::size_t>(k == 2 ? 0 : k == 3 ? 1 : 2)];
    if (sample) {
      SoundPlayParams params;
      params.once = 0;
      params.volume = v;
      params.frequencyFactor = 1.0f;
      params.minimumDistance = 50.0f;
      params.maximumDistance = 500.0f;
      _testPlay = soundMngrPtr->play(sample, &params);
    }
  }
  setSlider(k, v);
}

void CSoundPage::onDrag(int x, int) {
  if (_dragging < 5) setSlider(_dragging, sliderValue(x));
}

void CSoundPage::onRelease() {
  // 5 is one past the last slider and means none is held; onDrag tests for it.
  _dragging = 5;
  if (_testPlay && soundMngrPtr) soundMngrPtr->stop(_testPlay, 0);
  _testPlay = 0;
}

void CSoundPage::onDefaults() {
  CGameSettings& e = _screen->edit();
  // The master volume is not among these defaults, so the first slider stays where it is.
  const CGameSettings::SoundValues& d = gameSettings().soundDefaults;
  e.soundMuted = d.muted;
  e.engineVolume = d.engine;
  e.effectsVolume = d.effects;
  e.speechVolume = d.speech;
  e.musicVolume = d.music;
  CMenuWnd::setMusicVolume(d.music);
  if (MenuShell* s = shell()) s->setClickVolume(d.effects);
}

// Takes the live mute word into the copy, so the box shows it and hasChanges finds no difference
// in it.
void CSoundPage::onMuteKey() {
  _screen->edit().soundMuted = gameSettings().soundMuted;
  render();
}

void CSoundPage::render() {
  if (!_surface) return;
  lit(L::kMuteBox, _screen->edit().soundMuted != 0);
  for (int k = 0; k < 5; ++k) drawSlider(L::kSoundSliders[k], sliderValueOf(k));
}

// ---- graphics --------------------------------------------------------------------------

CGraphicsPage::CGraphicsPage(CPreferencesScreen* screen) : CPrefPage(screen, "Graph") {}

// Terrain detail moves in steps of 0.25, the other two in steps of 0.5. At x = 269 the raw value
// is 0.625, which becomes 0.75 for terrain and 0.5 for the others. The shell's maximum caps
// terrain: a maximum of 3 allows (3 - 1) * 0.25 = 0.5 at most. Without a shell all five steps are
// open.
float CGraphicsPage::snappedValue(int index, int x) const {
  const float v = sliderValue(x);
  if (index == 0) {
    MenuShell* s = shell();
    const int max = s ? std::clamp(s->maxTerrainDetail(), 1, 5) : 5;
    const float snapped = static_cast<float>(static_cast<int>(0.5f + 4.0f * v)) * 0.25f;
    return std::min(snapped, static_cast<float>(max - 1) * 0.25f);
  }
  return static_cast<float>(static_cast<int>(0.5f + 2.0f * v)) * 0.5f;
}

void CGraphicsPage::onPress(int x, int y) {
  CGameSettings& e = _screen->edit();
  // The order follows kGraphicsToggles and must match the one in render, or a press would change
  // another word than the box shows.
  std::uint32_t* toggles[4] = {&e.graphicsToggle1, &e.viewWord1, &e.viewWord13, &e.hardware3D};
  for (int k = 0; k < 4; ++k)
    if (L::kGraphicsToggles[k].contains(x, y)) {
      *toggles[k] = *toggles[k] ? 0 : 1;
      render();
      return;
    }
  const int k = sliderAt(L::kGraphicsSliders, 3, x, y);
  if (k < 0) return;
  _dragging = k;
  pf::windowSystem().setCapture(handle());
  // The press itself already sets the value, as if the knob had been dragged there.
  onDrag(x, y);
}

void CGraphicsPage::onDrag(int x, int) {
  // Keeps the index inside the array of three pointers that is written through below.
  if (_dragging >= 3) return;
  CGameSettings& e = _screen->edit();
  float* values[3] = {&e.terrainDetail, &e.detailLevel1, &e.detailLevel2};
  *values[_dragging] = snappedValue(_dragging, x);
  render();
}

void CGraphicsPage::onDefaults() {
  CGameSettings& e = _screen->edit();
  const CGameSettings::GraphicsValues& d = gameSettings().graphicsDefaults;
  e.graphicsToggle1 = d.toggle1;
  e.viewWord1 = d.viewWord1;
  e.viewWord13 = d.viewWord13;
  e.hardware3D = d.hardware3D;
  e.terrainDetail = d.terrainDetail;
  e.detailLevel1 = d.detailLevel1;
  e.detailLevel2 = d.detailLevel2;
}

// Needs no test of _surface, because lit and drawSlider each make their own.
void CGraphicsPage::render() {
  const CGameSettings& e = _screen->edit();
  const std::uint32_t toggles[4] = {e.graphicsToggle1, e.viewWord1, e.viewWord13, e.hardware3D};
  for (int k = 0; k < 4; ++k) lit(L::kGraphicsToggles[k], toggles[k] != 0);
  const float values[3] = {e.terrainDetail, e.detailLevel1, e.detailLevel2};
  for (int k = 0; k < 3; ++k) drawSlider(L::kGraphicsSliders[k], values[k]);
}

// ---- devices ---------------------------------------------------------------------------

CDevicesPage::CDevicesPage(CPreferencesScreen* screen) : CPrefPage(screen, "Cntrl") { _withDefaults = false; }

void CDevicesPage::onPress(int x, int y) {
  CGameSettings& e = _screen->edit();
  std::uint32_t* values[3] = {&e.stickAxesOn, &e.rudderAxisOn, &e.throttleAxisOn};
  for (int c = 0; c < 3; ++c)
    for (int choice = 0; choice < 2; ++choice)
      if (L::kDeviceChoices[c][choice].contains(x, y)) {
        *values[c] = choice == 0 ? 1 : 0;
        render();
        return;
      }
}

void CDevicesPage::render() {
  const CGameSettings& e = _screen->edit();
  const std::uint32_t values[3] = {e.stickAxesOn, e.rudderAxisOn, e.throttleAxisOn};
  for (int c = 0; c < 3; ++c) {
    // Only 1 counts as on, as in applyChanges; a word that is neither 0 nor 1 lights neither
    // choice.
    lit(L::kDeviceChoices[c][0], values[c] == 1);
    lit(L::kDeviceChoices[c][1], values[c] == 0);
  }
}

// ---- gameplay --------------------------------------------------------------------------

CGameplayPage::CGameplayPage(CPreferencesScreen* screen) : CPrefPage(screen, "GameP") {}

int CGameplayPage::create(pf::Window* parent, int x, int y) {
  // Loaded once and kept, so coming back to the page does not read it again.
  if (!_score) _score = loadMenuPicture("Bmp\\Pref\\Score.bmp");
  return CPrefPage::create(parent, x, y);
}

void CGameplayPage::onPress(int x, int y) {
  CGameSettings& e = _screen->edit();
  // Top to bottom as in kGameplayLeft, and render lists the same words in the same order, so both
  // have to change together.
  std::uint32_t* left[7] = {&e.simOption10, &e.simOption12, &e.simOption13, &e.simOption14,
                            &e.simOption15, &e.simOption16, &e.simOption9};
  std::uint32_t* right[4] = {&e.simOption7, &e.simOption8, &e.simOption6, &e.simOption17};
  bool pressed = false;
  // Neighbouring boxes share an edge and contains includes it: a press at y = 78 lies in the first
  // and the second box. Stopping at the first hit keeps it from toggling both.
  for (int k = 0; k < 7 && !pressed; ++k)
    if (L::kGameplayLeft[k].contains(x, y)) *left[k] = *left[k] ? 0 : 1, pressed = true;
  for (int k = 0; k < 4 && !pressed; ++k)
    if (L::kGameplayRight[k].contains(x, y)) *right[k] = *right[k] ? 0 : 1, pressed = true;
  for (int k = 0; k < 3 && !pressed; ++k)
    if (L::kGameplayMiddle[k].contains(x, y)) e.simOption20 = static_cast<std::uint32_t>(k), pressed = true;
  if (pressed) render();
}

void CGameplayPage::onDefaults() {
  CGameSettings& e = _screen->edit();
  // The defaults are matched to the words by position, so gameplayDefaults has to keep the order
  // of gameplayWords.
  const auto words = e.gameplayWords();
  const std::uint32_t keep = e.simOption11;
  for (std::size_t i = 0; i < words.size(); ++i) *words[i] = gameSettings().gameplayDefaults[i];
  // The page does not show this word, so its defaults leave it.
  e.simOption11 = keep;
}

void CGameplayPage::render() {
  CGameSettings& e = _screen->edit();
  const std::uint32_t left[7] = {e.simOption10, e.simOption12, e.simOption13, e.simOption14,
                                 e.simOption15, e.simOption16, e.simOption9};
  const std::uint32_t right[4] = {e.simOption7, e.simOption8, e.simOption6, e.simOption17};
  for (int k = 0; k < 7; ++k) lit(L::kGameplayLeft[k], left[k] != 0);
  for (int k = 0; k < 4; ++k) lit(L::kGameplayRight[k], right[k] != 0);
  for (int k = 0; k < 3; ++k) lit(L::kGameplayMiddle[k], e.simOption20 == static_cast<std::uint32_t>(k));
  // The factor is worked out on a scratch copy, so showing the score for the current choices
  // leaves the edited settings as they are.
  CGameSettings copy = e;
  copy.updateScoreFactor(false);
  _scoreFrame = scoreFrame(copy.scoreFactor);
  if (_score && _surface) {
    // The frames lie one below the other, 34 pixels each: frame 4 covers rows 136 to 169.
    const pf::Rect area{0, L::kScoreHeight * _scoreFrame, L::kScoreWidth, L::kScoreHeight * (_scoreFrame + 1)};
    copyPicture(*_surface, L::kScoreX, L::kScoreY, *_score, &area);
  }
}

// ---- the screen ------------------------------------------------------------------------

CPreferencesScreen::CPreferencesScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                       const std::string& screenName, bool inFlight)
    : CMenuScreen(menu, left, top, right, bottom, screenName),
      _edit(gameSettings()),
      _sound(this),
      _graphics(this),
      _devices(this),
      _gameplay(this),
      _keys(&_edit.keyTable) {
  // _keys was given a pointer to the key table inside _edit, so key changes land in the same copy
  // as those of the other pages.
  CGameSettings& settings = gameSettings();
  // In flight the gameplay page cannot be opened, so a remembered page of that kind falls back to
  // sound.
  if (inFlight) {
    menu->setButtonDisabled("Gameplay", 1);
    if (settings.prefsPage == kGameplay) settings.prefsPage = kSound;
  }
  // Brings a stored number that is too large back to the last page before it indexes kPageNames.
  const std::uint32_t page = std::min<std::uint32_t>(settings.prefsPage, kGameplay);
  menu->setButtonState(kPageNames[page], 1);
  showPage(static_cast<int>(page));
}

CPreferencesScreen::~CPreferencesScreen() {
  // An unaccepted mute change is undone.
  if (MenuShell* s = shell()) s->setSoundMuted(gameSettings().soundMuted != 0);
  // The live settings are saved and not the copy, so edits that were not accepted stay out. The
  // page number does get in, since showPage writes it to the live settings directly.
  gameSettings().save(pf::resolvePath("prefs.dat"));
  leavePage();
}

// Sets _page to kNoPage at the end, so a repeated call closes nothing twice.
void CPreferencesScreen::leavePage() {
  switch (_page) {
    case kSound: _sound.destroy(); break;
    case kGraphics: _graphics.destroy(); break;
    case kControls: _keys.hide(); break;
    case kDevices: _devices.destroy(); break;
    case kGameplay: _gameplay.destroy(); break;
    default: break;
  }
  _page = kNoPage;
}

void CPreferencesScreen::showPage(int page) {
  // The old page goes before _page changes, since leavePage reads it to know what to close. Edits
  // survive the switch because they lie in _edit and not in the page.
  leavePage();
  gameSettings().prefsPage = static_cast<std::uint32_t>(page);
  _page = page;
  switch (page) {
    case kSound: _sound.create(this, 0, 0); break;
    case kGraphics: _graphics.create(this, 0, 0); break;
    case kControls: _keys.show(this, menuPath("Bmp\\Pref\\Cntrl_2.bmp"), 0, 0); break;
    case kDevices: _devices.create(this, 0, 0); break;
    case kGameplay: _gameplay.create(this, 0, 0); break;
    default: break;
  }
  redraw();
}

int CPreferencesScreen::onPaletteButton(int palette, int index) {
  // The button of the page already shown is ignored, so that page is not torn down and rebuilt.
  for (int page : {kSound, kGraphics, kGameplay, kControls, kDevices})
    if (_menu->isButton(palette, index, kPageNames[page]) && page != _page) showPage(page);
  return 1;
}

// Has to cover the fields that applyChanges copies: a change to one left out here would be dropped
// on leaving without a question.
bool CPreferencesScreen::hasChanges() const {
  const CGameSettings& s = gameSettings();
  const CGameSettings& e = _edit;
  const bool words = e.soundMuted != s.soundMuted || e.graphicsToggle1 != s.graphicsToggle1 || e.viewWord1 != s.viewWord1 ||
                     e.viewWord13 != s.viewWord13 || e.hardware3D != s.hardware3D || e.stickAxesOn != s.stickAxesOn ||
                     e.throttleAxisOn != s.throttleAxisOn || e.rudderAxisOn != s.rudderAxisOn;
  const bool floats = e.engineVolume != s.engineVolume || e.effectsVolume != s.effectsVolume ||
                      e.speechVolume != s.speechVolume || e.musicVolume != s.musicVolume ||
                      e.terrainDetail != s.terrainDetail || e.detailLevel1 != s.detailLevel1 ||
                      e.detailLevel2 != s.detailLevel2;
  bool gameplay = false;
  // The casts are there only because gameplayWords gives writable pointers; nothing is written
  // through them here.
  const auto ew = const_cast<CGameSettings&>(e).gameplayWords();
  const auto sw = const_cast<CGameSettings&>(s).gameplayWords();
  for (std::size_t i = 0; i < ew.size(); ++i) gameplay = gameplay || *ew[i] != *sw[i];
  return words || floats || gameplay || std::memcmp(e.keyTable.data(), s.keyTable.data(), sizeof(KeyTable)) != 0;
}

void CPreferencesScreen::applyChanges() {
  CGameSettings& s = gameSettings();
  MenuShell* sh = shell();
  s.soundMuted = _edit.soundMuted;
  s.engineVolume = _edit.engineVolume;
  s.effectsVolume = _edit.effectsVolume;
  s.speechVolume = _edit.speechVolume;
  s.musicVolume = _edit.musicVolume;
  // The engine, effects and speech volumes are handed over only now; music is left out because its
  // slider has already set it.
  if (sh) {
    sh->setCategoryVolume(1, s.engineVolume);
    sh->setCategoryVolume(2, s.effectsVolume);
    sh->setCategoryVolume(3, s.speechVolume);
    sh->setSoundMuted(s.soundMuted != 0);
  }
  s.graphicsToggle1 = _edit.graphicsToggle1;
  s.viewWord1 = _edit.viewWord1;
  s.viewWord13 = _edit.viewWord13;
  s.hardware3D = _edit.hardware3D;
  s.terrainDetail = _edit.terrainDetail;
  s.detailLevel1 = _edit.detailLevel1;
  s.detailLevel2 = _edit.detailLevel2;
  s.stickAxesOn = _edit.stickAxesOn;
  s.throttleAxisOn = _edit.throttleAxisOn;
  s.rudderAxisOn = _edit.rudderAxisOn;
  if (sh) sh->enableAxes(s.stickAxesOn == 1, s.throttleAxisOn == 1, s.rudderAxisOn == 1);
  const auto from = _edit.gameplayWords();
  const auto to = s.gameplayWords();
  for (std::size_t i = 0; i < from.size(); ++i) *to[i] = *from[i];
  s.applyPreferences();
  s.keyTable = _edit.keyTable;
  // Comes after the gameplay words have been copied, so the factor belongs to the accepted
  // choices.
  s.updateScoreFactor(false);
}

// Returns 1 when the screen may be left and 0 on cancel. Without a shell to ask, the answer counts
// as no and the edits are dropped.
int CPreferencesScreen::confirmLeave() {
  if (!hasChanges()) return 1;
  MenuShell* sh = shell();
  const int answer = sh ? sh->askBox(38, MenuShell::kYesNoCancelBox) : MenuShell::kNo;
  if (answer == MenuShell::kYes) {
    applyChanges();
    return 1;
  }
  if (answer == MenuShell::kNo) {
    // Takes back the volumes that the sliders changed at once. The mute state is put back later,
    // by the destructor.
    CMenuWnd::setMusicVolume(gameSettings().musicVolume);
    if (sh) sh->setClickVolume(gameSettings().effectsVolume);
    return 1;
  }
  return 0;
}

pf::LRESULT CPreferencesScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // With another page open the event goes on to the base screen, as only the sound page shows the
  // mute box.
  if (message == CMenuWnd::kGameEventMessage && wParam == 135 && _page == kSound) {
    _sound.onMuteKey();
    return 0;
  }
  return CMenuScreen::windowProc(message, wParam, lParam);
}
