// The whole program in one process: a copy of the demo world the build wrote, a memory
// display, an input script, a clock that moves a fixed step each idle pass and a fixed seed. A test starts kovjets /G1 with a script and looks at the player's flight after
// every idle pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "menu/debriefing_screen.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_log_screen.h"
#include "menu/skin_button.h"
#include "mission/debriefing_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/input_devices.h"
#include "platform/paths.h"
#include "platform/scripted_input.h"
#include "platform/time.h"
#include "platform/app_loop.h"
#include "shell/in_flight_menu.h"
#include "shell/kov_app.h"
#include "shell/message_box.h"
#include "shell/window_messages.h"
#include "shell/shell_globals.h"
#include "sound/entity_sound.h"
#include "sound/sound_unit.h"
#include "test_folder.h"
#include "entity/entity_name.h"
#include "kernel/uplink.h"
#include "world/game_event_routing.h"
#include "world/player_weapon_stations.h"
#include "world/world_mission_loader.h"

namespace e2e {

// One look at the player's aircraft after an idle pass.
struct FlightSample {
  long pass = 0;
  double time = 0.0;
  bool player = false;
  SixDegFreedom pose;
  float speed = 0.0f;
  float onGround = 0.0f;
  int status = 0;  // the player's life status
  int gunRounds = 0;  // rounds the player's gun fired so far
  int stores = 0;     // stores released from the other stations
  std::uint32_t engineKey = 0;  // the sound key of the player's engine slot
  float engineFrequency = 0.0f;  // its frequency factor while it plays
  int soundLevel = 0;  // the loudest sample of the last pass's capture
};

inline constexpr std::uint64_t kStepMs = 20;

// How a flight ended, as its result box and its debriefing showed it.
struct DebriefedFlight {
  int box = -1;             // the result box: 13 passed, 14 lost
  long boxShown = -1;       // the pass the box came
  long boxPass = -1;        // the pass it was answered
  long debriefShown = -1;   // the pass the debriefing state came
  long debriefPass = -1;    // the pass the debriefing was read
  int state = -1;           // the menu state then
  std::uint32_t result = 99;  // the results' flag: 1 passed
  std::string resultText;   // the results' text
  std::string summary;      // what the summary page shows
};

class FlightWorldTest : public ::testing::Test {
 public:
  // The build writes the demo world once; the program writes into its world (brix.ini,
  // screenshots, lock files), so every test program flies a copy of its own.
  static void SetUpTestSuite() {
    folder() = std::make_unique<TestFolder>("kov-e2e");
    world() = folder()->path() / "world";
    std::error_code ec;
    std::filesystem::copy(KOV_DEMO_WORLD, world(), std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << "cannot copy the demo world " << KOV_DEMO_WORLD << ": " << ec.message();
  }
  static void TearDownTestSuite() {
    folder().reset();
    world().clear();
  }
  static std::filesystem::path& world() {
    static std::filesystem::path path;
    return path;
  }

 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    lockFolder = world() / (std::string("lock-") + info->name());
    std::filesystem::create_directories(lockFolder);
    kov::platform::PathService::instance().setRoot(world());
    kov::platform::setTimeSource(&clock);
    kov::platform::setActiveDisplay(&display);
    // Each flight starts with the view keys' toggles of a fresh program.
    gameEventRoutingState() = GameEventRoutingState{};
  }
  void TearDown() override {
    kov::platform::setActiveInputSystem(nullptr);
    kov::platform::setActiveDisplay(nullptr);
    kov::platform::setTimeSource(nullptr);
    SimUnit::clearStartSeed();
    std::error_code ec;
    std::filesystem::remove_all(lockFolder, ec);
  }

  // Flies the script for `passes` idle passes; `look` sees every pass.
  void fly(const std::string& scriptText, long passes, std::uint32_t seed,
           const std::function<void(const FlightSample&)>& look, int mission = 1) {
    std::string why;
    auto script = kov::platform::parseInputScript(scriptText, &why);
    ASSERT_TRUE(script) << why;
    clock.setMicroseconds(1000000);
    kov::platform::ScriptedInputSystem input(std::move(*script), &display);
    kov::platform::setActiveInputSystem(&input);
    SimUnit::setStartSeed(seed);
    StartupOptions options;
    options.commandLine = !commandLine.empty() ? commandLine : mission > 0 ? "/G" + std::to_string(mission) : "";
    options.frameLimit = passes;
    options.minimumStartupMs = 0;
    options.instanceLockName = "kov-e2e";
    options.instanceLockFolder = lockFolder.string();
    _drawnPass = 0;
    _pendingFrame.clear();
    options.drawPass = [this](long pass) {
      const bool draw = drawEvery <= 1 || pass % drawEvery == 0 || !_pendingFrame.empty();
      if (draw) _drawnPass = pass;
      return draw;
    };
    options.afterIdlePass = [&](long pass) {
      _pass = pass;
      if (!_pendingFrame.empty() && _drawnPass == pass) {
        writeFrame(_pendingFrame);
        _pendingFrame.clear();
      }
      FlightSample s;
      s.pass = pass;
      s.time = currentSimTime();
      if (CEntity* player = playerAircraftPtr; player && player->motion()) {
        MMotion* motion = player->motion();
        s.player = true;
        s.pose = motion->location(s.time);
        s.speed = motion->linVelocity(s.time).length();
        ModelMotion* model = motion->currentMotion();
        s.onGround = model ? model->parameter(26, s.time) : 0.0f;
        if (MStatus* status = player->status()) s.status = status->status();
        if (EntitySound* sound = player->sound(); sound && soundMngrPtr) {
          s.engineKey = sound->key(0);
          if (const SoundChannel* channel = soundMngrPtr->channelOf(sound->playId(0)))
            s.engineFrequency = channel->frequencyFactor;
        }
      }
      if (soundMngrPtr && soundMngrPtr->output()) {
        const auto& captured = soundMngrPtr->output()->captured();
        const std::size_t last = kStepMs * 22050 / 1000 * 2;
        for (std::size_t i = captured.size() > last ? captured.size() - last : 0; i < captured.size(); ++i)
          s.soundLevel = std::max(s.soundLevel, std::abs(static_cast<int>(captured[i])));
      }
      if (PlayerWeaponStations* stations = playerWeaponStationsPtr) {
        s.gunRounds = stations->fired(0);
        for (std::size_t i = 1; i < stations->stationCount(); ++i) s.stores += stations->fired(i);
      }
      look(s);
      clock.advanceMilliseconds(kStepMs);
    };
    {
      CKOVApp app(std::move(options));
      ASSERT_TRUE(app.InitInstance());
      exitCode = app.Run();
    }
    kov::platform::setActiveInputSystem(nullptr);
  }

  // A click on an item of the open overlay menu, at its centre in the flight window.
  void clickOverlayItem(int item) {
    const kov::platform::Rect r = inFlightMenu().itemRect(item);
    for (auto type : {kov::platform::InputEventType::MouseButtonDown, kov::platform::InputEventType::MouseButtonUp}) {
      kov::platform::InputEvent click;
      click.type = type;
      click.button = 1;
      click.x = (r.left + r.right) / 2;
      click.y = (r.top + r.bottom) / 2;
      display.injectEvent(click);
    }
  }

  // Presses and releases a palette button of the open menu at its middle, as the player
  // clicks it; false when the screen has no such button or it is disabled.
  static bool clickMenuButton(const std::string& name) {
    const MenuButton* b = menuWndPtr ? menuWndPtr->button(name) : nullptr;
    if (!b || b->disabled) return false;
    const kov::platform::LPARAM at = kov::platform::makeLParam((b->left + b->right) / 2, (b->top + b->bottom) / 2);
    menuWndPtr->sendMessage(kov::platform::WM_MOUSEMOVE, 0, at);
    menuWndPtr->sendMessage(kov::platform::WM_LBUTTONDOWN, 1, at);
    menuWndPtr->sendMessage(kov::platform::WM_LBUTTONUP, 0, at);
    return true;
  }

  // Clicks the skinned button at the bottom right (the main menu) or left (Back) of the menus.
  static void clickMainButton() { clickSkinButton(menuWndPtr->mainButton()); }
  static void clickBackButton() { clickSkinButton(menuWndPtr->backButton()); }
  static void clickSkinButton(CSkinButton& button) {
    menuWndPtr->sendMessage(kov::platform::WM_COMMAND,
                            static_cast<kov::platform::WPARAM>(kov::platform::makeLParam(0, SkinNotify::kClicked)),
                            static_cast<kov::platform::LPARAM>(button.handle()));
  }

  // The box that asks the end-of-flight question (Ctrl+Q), when one shows.
  static bool endFlightBoxShows() { return msgBoxHolder().isShowing() && msgBoxHolder().lastShown().boxId == 8; }

  // A key change on the flight's keyboard, as the player's keyboard reports it.
  static void keyChange(const char* key, bool down, std::uint32_t timeMs) {
    auto* keyboard = dynamic_cast<kov::platform::BufferedKeyboard*>(kov::platform::activeInputSystem().keyboard());
    ASSERT_NE(keyboard, nullptr);
    keyboard->keyChanged(kov::platform::scanCodeOfKeyName(key), down, timeMs);
  }

  // Types text into the window that has the keyboard focus, as the display's text input does.
  void typeText(const std::string& text) {
    kov::platform::InputEvent typed;
    typed.type = kov::platform::InputEventType::Text;
    for (std::size_t at = 0; at < text.size(); at += sizeof typed.text - 1) {
      std::memset(typed.text, 0, sizeof typed.text);
      text.copy(typed.text, sizeof typed.text - 1, at);
      display.injectEvent(typed);
    }
  }

  // Answers the result box the debriefing unit's notice opens (13 passed, 14 lost) with
  // "debrief", then reads the debriefing once its screen stands (a flight whose player is out
  // comes to it without a box) and ends the run; the box's frame is kept as
  // e2e_<frames>_result_box.bmp, the debriefing's as e2e_<frames>_debriefing.bmp. True once
  // the debriefing was read; `endRun` false leaves the program running on from there.
  bool debriefWhenTheResultComes(DebriefedFlight& out, const FlightSample& s, const std::string& frames,
                                 bool endRun = true) {
    if (out.debriefPass > 0) return true;
    if (out.boxPass < 0 && msgBoxHolder().isShowing()) {
      const int box = msgBoxHolder().lastShown().boxId;
      if (box == 13 || box == 14) {
        if (out.boxShown < 0) {
          out.boxShown = s.pass;
          out.box = box;
          keepFrame(frames + "_result_box");
        } else if (s.pass > out.boxShown + 2) {
          msgBoxHolder().answer(BoxAnswer::kDebrief);
          out.boxPass = s.pass;
        }
        return false;
      }
    }
    if (!menuWndPtr || !menuWndPtr->isOpen() || menuWndPtr->getState() != 34) return false;
    if (out.debriefShown < 0) {
      out.debriefShown = s.pass;
      drawEvery = 1;
    }
    // The palettes slide out first.
    if (s.pass < out.debriefShown + kMenuSettle) return false;
    keepFrame(frames + "_debriefing");
    const DebriefResults& results = DebriefingUnit::instance().getResults();
    out.result = results.result;
    out.resultText = results.resultText.data();
    out.summary = debriefPageContent(0, gameSettings().missionId, results).summary;
    out.state = menuWndPtr->getState();
    out.debriefPass = s.pass;
    if (endRun) kov::platform::requestTermination();
    return true;
  }

  // Writes the frame of this pass as KOV_FRAMES_DIR/e2e_<name>.bmp; when this pass was not
  // drawn, the next pass is, and its frame is written.
  void keepFrame(const std::string& name) {
    if (_drawnPass == _pass) writeFrame(name);
    else _pendingFrame = name;
  }

  // One screen of a walk through the menus: the menu state it shows, the name of the picture
  // kept of it (null: none) and what the player does there once it has settled (false: not
  // yet done, try again next pass).
  struct MenuStep {
    int state;
    const char* frame;
    std::function<bool()> act;
  };
  // A walk through a list of menu steps, pass by pass; `seen` holds the states worked.
  struct MenuWalk {
    MenuWalk(std::vector<MenuStep> list, std::string prefix) : steps(std::move(list)), framePrefix(std::move(prefix)) {}
    std::vector<MenuStep> steps;
    std::string framePrefix;
    std::size_t next = 0;
    long since = -1;  // the pass the expected state was first seen
    std::vector<int> seen;
  };
  // Passes a screen stands before it is looked at and worked: the palettes slide out first.
  static constexpr long kMenuSettle = 40;
  // Takes one pass of a walk; true once its last step is done.
  bool walkMenus(MenuWalk& w, const FlightSample& s) {
    if (w.next >= w.steps.size()) return true;
    const MenuStep& step = w.steps[w.next];
    if (!menuWndPtr || !menuWndPtr->isOpen() || menuWndPtr->getState() != step.state) {
      w.since = -1;
      return false;
    }
    if (w.since < 0) w.since = s.pass;
    if (s.pass == w.since + kMenuSettle && step.frame) keepFrame(w.framePrefix + step.frame);
    if (s.pass > w.since + kMenuSettle && step.act()) {
      w.seen.push_back(step.state);
      ++w.next;
      w.since = -1;
    }
    return w.next >= w.steps.size();
  }

  // The pilot log's steps of a new pilot: New_Pilot, the name and the callsign typed into
  // the dossier, Login.
  std::vector<MenuStep> newPilotLogsIn(const std::string& name, const std::string& callsign) {
    const auto log = [] {
      return menuWndPtr && menuWndPtr->isOpen() ? dynamic_cast<CPilotLogScreen*>(menuWndPtr->screen()) : nullptr;
    };
    return {{0, "pilot_log",
             [this, log, name] {
               if (!log() || !clickMenuButton("New_Pilot")) return false;
               typeText(name);  // the name field has the focus
               return true;
             }},
            {0, nullptr,
             [this, log, callsign] {
               log()->dossier().callsignEdit().setFocus();
               typeText(callsign);
               return true;
             }},
            {0, nullptr, [] { return clickMenuButton("Login"); }}};
  }

  // The flight window draws every drawEvery-th pass and the passes whose frames are kept.
  // Drawing is most of a pass, and the checks of a flight read the simulation: a test that
  // looks at every frame (a screenshot, the overlay menu) sets 1.
  long drawEvery = 25;
  // The program's command line; empty: /G with the mission fly() is given, or none for mission 0
  // (the front end from its start).
  std::string commandLine;

 private:
  void writeFrame(const std::string& name) {
    const kov::platform::Surface* frame = display.lastFrame();
    if (!frame) return;
    std::filesystem::create_directories(KOV_FRAMES_DIR);
    kov::platform::writeBmp(std::string(KOV_FRAMES_DIR) + "/e2e_" + name + ".bmp",
                            kov::platform::surfaceToBmp(*frame));
  }

  static std::unique_ptr<TestFolder>& folder() {
    static std::unique_ptr<TestFolder> f;
    return f;
  }

  long _pass = 0;
  long _drawnPass = 0;
  std::string _pendingFrame;

 protected:
  std::filesystem::path lockFolder;
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::HeadlessDisplay display;
  int exitCode = -1;
};

inline float headingDegrees(const SixDegFreedom& pose) {
  return pose.angVec.yaw.value() * 57.29578f;
}

// A hash of poses, one after the other: the same flight gives the same value.
struct PoseHash {
  void add(const SixDegFreedom& pose, float speed) {
    for (float v : {pose.linVec.x, pose.linVec.y, pose.linVec.z, pose.angVec.yaw.value(), speed}) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      value = (value ^ bits) * 1099511628211ull;
    }
  }
  void add(const FlightSample& s) { add(s.pose, s.speed); }
  std::uint64_t value = 14695981039346656037ull;
};

// The copied world's prefs.dat changed for the flights of one test, as a player who set those
// options on the preferences screen would have left it; the world's own file comes back when
// this goes, so the other tests fly the defaults.
class PreferencesFile {
 public:
  PreferencesFile(std::filesystem::path path, const std::function<void(CGameSettings&)>& change)
      : _path(std::move(path)), _before(kov::platform::readFileBytes(_path)) {
    CGameSettings settings;
    settings.load(_path.string());
    change(settings);
    EXPECT_TRUE(settings.save(_path.string())) << "cannot write " << _path;
  }
  ~PreferencesFile() {
    std::error_code ec;
    if (_before) kov::platform::writeFileBytes(_path, *_before);
    else std::filesystem::remove(_path, ec);
  }
  PreferencesFile(const PreferencesFile&) = delete;
  PreferencesFile& operator=(const PreferencesFile&) = delete;

 private:
  std::filesystem::path _path;
  std::optional<std::vector<std::uint8_t>> _before;
};

// The running mission's entities that pass `keep`, in the file's order; none while no
// mission is loaded.
template <class Keep>
std::vector<CEntity*> missionEntities(Keep keep) {
  std::vector<CEntity*> found;
  const auto* loader = dynamic_cast<const WorldMissionLoader*>(UpLink<MissionLoader>::get());
  if (!loader) return found;
  for (const auto& entity : loader->entities().entities())
    if (keep(*entity)) found.push_back(entity.get());
  return found;
}

// The running mission's entities whose names begin with `prefix`.
inline std::vector<CEntity*> missionEntitiesNamed(std::string_view prefix) {
  return missionEntities([prefix](const CEntity& entity) {
    const EntityName* name = entity.entityName();
    return name && name->name() && std::string_view(name->name()).substr(0, prefix.size()) == prefix;
  });
}

// The first of them; null when there is none.
inline CEntity* missionEntityNamed(std::string_view prefix) {
  const std::vector<CEntity*> found = missionEntitiesNamed(prefix);
  return found.empty() ? nullptr : found.front();
}

// The rounds and stores an aircraft's stations still hold; 0 without a cockpit.
inline int storesLeft(CEntity& aircraft) {
  MCockpit* cockpit = aircraft.cockpit();
  int left = 0;
  for (int i = 0; cockpit && i < StoreStations::kStations; ++i)
    if (StoreStation* station = cockpit->sms().stations().station(i)) left += station->rounds();
  return left;
}

}  // namespace e2e
