// The force-feedback effects on a recording device: what is created, started, stopped and
// retried on the own-effects device, on a stick with the project file, and without it.
#include <gtest/gtest.h>

#include <algorithm>

#include "inputwriters/input_writers.h"
#include "kernel/uplink.h"
#include "shell/shell_services.h"
#include "world/world_hooks.h"
#include "input_fixture.h"

namespace shelltest {
namespace {

using kov::platform::ForceKind;

class ForceFeedbackTest : public InputTest {
 protected:
  // A stick of that name with force feedback (set up before the start when the test
  // changes the device first).
  FakeStick& stick(const std::string& name) {
    if (!input.stick) input.stick.emplace();
    input.stick->name = name;
    input.stick->hasForce = true;
    return *input.stick;
  }
  CDirectInput& startWith(const std::string& name) {
    stick(name);
    return start();
  }
  RecordingForce& force() { return input.stick->force; }
  long count(const std::string& prefix) const {
    const auto& calls = input.stick->force.calls;
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  static constexpr const char* kOwnDevice = "Microsoft SideWinder Force Feedback Pro";
};

TEST_F(ForceFeedbackTest, TheOwnEffectsDeviceIsKnownByTheStartOfItsName) {
  EXPECT_TRUE(CDirectInput::isOwnEffectsDevice("MICROSOFT SIDEWINDER FORCE FEEDBA"));
  EXPECT_TRUE(CDirectInput::isOwnEffectsDevice(kOwnDevice));
  EXPECT_FALSE(CDirectInput::isOwnEffectsDevice("Microsoft SideWinder Force Feed"));
  EXPECT_FALSE(CDirectInput::isOwnEffectsDevice("Logitech WingMan Force 3D"));
}

TEST_F(ForceFeedbackTest, TheOwnEffectsDeviceBuildsEveryEffectInKindsItPlays) {
  stick(kOwnDevice).force.squareWaves = false;
  CDirectInput& in = startWith(kOwnDevice);
  EXPECT_TRUE(in.ownEffectsDevice());
  EXPECT_EQ(force().calls[0], "gain 10000");
  EXPECT_EQ(force().calls[1], "autocentre on");
  EXPECT_EQ(force().created.size(), 24u);  // sixteen effects in twenty-four slots
  EXPECT_EQ(in.slotCount(ForceFeedbackEffect::kSpin), 5);
  for (const auto& e : force().created) EXPECT_NE(e.kind, ForceKind::kSquare);
  // The burner is the custom force of 45 samples.
  const auto burner = std::find_if(force().created.begin(), force().created.end(),
                                   [](const auto& e) { return e.kind == ForceKind::kCustom && e.durationUs == 450000; });
  ASSERT_NE(burner, force().created.end());
  EXPECT_EQ(burner->samples.size(), 45u);
  // SIM_START creates them all again through the shell's services.
  force().created.clear();
  KernelShellServices().createAllForceEffects();
  EXPECT_EQ(force().created.size(), 24u);
}

TEST_F(ForceFeedbackTest, AFailedStartFreesTheDeviceAndTriesOnceMore) {
  CDirectInput& in = startWith(kOwnDevice);
  force().calls.clear();
  in.StartAttackedForce();
  EXPECT_EQ(force().calls, (std::vector<std::string>{"start 5"}));  // Attack is the sixth created
  force().calls.clear();
  force().failStarts = 2;  // the retry fails too: nothing more is tried
  in.StartAttackedForce();
  EXPECT_EQ(count("start failed"), 2);
  EXPECT_EQ(count("destroy"), 24);  // every slot unloaded
  EXPECT_EQ(count("create"), 1);    // the effect loaded again for the retry
  EXPECT_TRUE(traceHas("Start AttackedForce -- FAILED"));
  // The next start loads the effect again and plays it.
  force().calls.clear();
  in.StartAttackedForce();
  EXPECT_EQ(force().calls, (std::vector<std::string>{"start 24"}));
  EXPECT_FALSE(in.downloaded(ForceFeedbackEffect::kAttack));  // the own device downloads nothing by name
}

TEST_F(ForceFeedbackTest, TheSpinStartsFiveEffectsAndStopsOnlyWhenAllStop) {
  CDirectInput& in = startWith(kOwnDevice);
  force().calls.clear();
  in.StartSpin();
  EXPECT_EQ(count("start "), 5);
  EXPECT_TRUE(in.StopSpin());
  EXPECT_EQ(count("stop "), 5);
  force().stopWorks = false;
  EXPECT_FALSE(in.StopSpin());
  force().stopWorks = true;
  // Unloaded effects are not playing: stopping them succeeds.
  in.unloadAllEffects();
  force().calls.clear();
  EXPECT_TRUE(in.StopSpin());
  EXPECT_EQ(count("stop "), 0);
}

TEST_F(ForceFeedbackTest, StopAllEffectsResetsTheDeviceAndTheEffectsWorkAfterwards) {
  CDirectInput& in = startWith(kOwnDevice);
  in.StartVulcanGun();
  force().calls.clear();
  force().created.clear();
  EXPECT_EQ(in.StopAllEffects(), 1);
  EXPECT_EQ(force().calls[0], "reset");
  EXPECT_EQ(force().calls[1], "autocentre on");
  EXPECT_EQ(force().calls[2], "gain 10000");
  EXPECT_EQ(force().created.size(), 24u);
  force().calls.clear();
  in.StartVulcanGun();
  EXPECT_EQ(count("start "), 1);
  force().resetWorks = false;
  EXPECT_EQ(in.StopAllEffects(), 0);
}

TEST_F(ForceFeedbackTest, OtherSticksTakeTheirEffectsByNameFromTheProjectFile) {
  write("kovorce.ifr", inputwriters::demoForceProject());
  CDirectInput& in = startWith("Generic Force Stick");
  EXPECT_FALSE(in.ownEffectsDevice());
  EXPECT_EQ(force().created.size(), 0u);  // created on first start
  in.StartSpin();
  EXPECT_EQ(in.slotCount(ForceFeedbackEffect::kSpin), 2);
  EXPECT_EQ(force().created.size(), 2u);
  EXPECT_EQ(count("start "), 2);
  EXPECT_TRUE(in.downloaded(ForceFeedbackEffect::kSpin));
  in.StartInjured();
  EXPECT_EQ(count("start "), 4);
  // The entities' hits reach the stick through the world's hooks.
  WorldEntityHooks hooks;
  force().calls.clear();
  hooks.forceFeedback(ForceEffect::Crash);
  EXPECT_EQ(count("start "), 2);
  // Creating the crash freed the device, so the injury plays again from a new load.
  hooks.forceFeedback(ForceEffect::Injured);
  EXPECT_EQ(count("start "), 4);
  hooks.forceFeedback(ForceEffect::StopInjured);
  EXPECT_EQ(count("stop "), 2);
}

TEST_F(ForceFeedbackTest, WithoutTheProjectFileNothingPlaysAndNothingFails) {
  CDirectInput& in = startWith("Generic Force Stick");
  EXPECT_TRUE(in.forceFeedback());
  in.StartAttackedForce();
  in.StartSpin();
  EXPECT_TRUE(in.StopSpin());
  EXPECT_EQ(in.StopAllEffects(), 1);
  EXPECT_EQ(force().created.size(), 0u);
  EXPECT_EQ(count("start"), 0);
  EXPECT_TRUE(traceHas("kovorce.ifr"));
}

TEST_F(ForceFeedbackTest, WithoutForceFeedbackEveryOperationIsHarmless) {
  input.stick.emplace();
  CDirectInput& in = start();
  EXPECT_FALSE(in.forceFeedback());
  in.StartCrash();
  EXPECT_TRUE(in.StopInjured());
  EXPECT_EQ(in.StopAllEffects(), 1);
  EXPECT_EQ(in.createAllEffects(), 0);
}

}  // namespace
}  // namespace shelltest
