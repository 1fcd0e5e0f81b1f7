// The whole program in one process: a demo world written by kovdata once for the suite, a
// memory display, an input script, a clock that moves a fixed step each idle pass and a
// fixed seed. A test starts kovjets /G1 with a script and looks at the player's flight after
// every idle pass.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scripted_input.h"
#include "platform/time.h"
#include "shell/kov_app.h"
#include "world/player_weapon_stations.h"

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
};

inline constexpr std::uint64_t kStepMs = 20;

class FlightWorldTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    world() = std::filesystem::temp_directory_path() / ("kov-e2e-" + std::to_string(::getpid()));
    std::filesystem::remove_all(world());
    ASSERT_EQ(kov::platform::runProcessAndWait(KOVDATA_EXE, {world().string()}), 0);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(world(), ec);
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
    options.commandLine = "/G" + std::to_string(mission);
    options.frameLimit = passes;
    options.minimumStartupMs = 0;
    options.instanceLockName = "kov-e2e";
    options.instanceLockFolder = lockFolder.string();
    options.afterIdlePass = [&](long pass) {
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

  // Writes the frame the display showed last as KOV_FRAMES_DIR/e2e_<name>.bmp.
  void keepFrame(const std::string& name) {
    const kov::platform::Surface* frame = display.lastFrame();
    if (!frame) return;
    std::filesystem::create_directories(KOV_FRAMES_DIR);
    kov::platform::writeBmp(std::string(KOV_FRAMES_DIR) + "/e2e_" + name + ".bmp",
                            kov::platform::surfaceToBmp(*frame));
  }

  std::filesystem::path lockFolder;
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::HeadlessDisplay display;
  int exitCode = -1;
};

inline float headingDegrees(const SixDegFreedom& pose) {
  return pose.angVec.yaw.value() * 57.29578f;
}

}  // namespace e2e
