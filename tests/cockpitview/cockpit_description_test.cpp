/*
 * Checks how a cockpit description is read from text files with sections and keys, and what
 * becomes of missing or bad values. The fixture points the path service at a folder of its own,
 * writes a cockpit list and a cockpit file there, and reads them back as type 0. Bad input does
 * not make the read fail: a value falls back to a default or a limit, a file name becomes "NULL",
 * and a gauge or light is switched off.
 */
#include "cockpitview/cockpit_description.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cockpitview/cockpit_render.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "test_folder.h"

namespace {

using cockpitview::CockpitDescription;

class CockpitDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { kov::platform::PathService::instance().setRoot(folder.path()); }
  // The path service is shared by the whole process, so its root must not stay on this test's
  // folder.
  void TearDown() override { kov::platform::PathService::instance().setRoot("."); }
  void write(const std::string& name, const std::string& text) {
    // The parent folders are made first, since names such as "Cp/C/cockpit.ibx" lie two levels
    // down.
    std::filesystem::create_directories((folder / name).parent_path());
    ASSERT_TRUE(kov::platform::writeFileBytes(folder / name, text));
  }
  // A cockpit list naming folder "C" for type 0, with the given cockpit.ibx.
  CockpitDescription read(const std::string& cockpit) {
    write("Cp/Cockpits.ibx", "[COCKPITS]\nCockpit000=C\n");
    write("Cp/C/cockpit.ibx", cockpit);
    CockpitDescription d;
    // EXPECT and not ASSERT: a fatal assertion can only be used in a function that returns void.
    EXPECT_TRUE(d.readCockpit("Cp\\", 0));
    return d;
  }
  TestFolder folder;
};

// Without any files both reads still succeed and fill in the defaults, so a true result does not
// prove that a cockpit exists.
TEST_F(CockpitDescriptionTest, AnEmptyFolderGivesTheDefaultsAndNullPaths) {
  CockpitDescription d;
  std::string own;
  ASSERT_TRUE(d.readCockpitList("", 4, &own));
  EXPECT_EQ(d.subdirectory, "NULL");
  EXPECT_EQ(own, "NULL\\");
  ASSERT_TRUE(d.readCockpit("", 4));
  EXPECT_EQ(d.panelFile, "NULL");
  EXPECT_EQ(d.bitmapFileName("", "PANEL"), "NULL\\NULL");
  EXPECT_EQ(d.panelHeight, 0);
  EXPECT_EQ(d.azimuthAngle, 90);
  EXPECT_EQ(d.elevationAngle, 15);
  EXPECT_EQ((std::array{d.nightRed, d.nightGreen, d.nightBlue}), (std::array{0, 2, 4}));
  EXPECT_EQ(d.outlineCount, 16);
  EXPECT_EQ(d.hudWidth, 302);
  EXPECT_EQ(d.hudLeft, -98);
  EXPECT_EQ(d.vertScaleOffY, -150);
  EXPECT_EQ(d.mfdCount(), 3);
  EXPECT_EQ(d.mfdX[1], 1065);
  EXPECT_EQ(d.lightsWidth, 141);
  EXPECT_EQ(d.animated.animTime, 2000);
  EXPECT_EQ(d.textLength, 20);
  EXPECT_EQ(d.mapLeft, 233600);
  // Horizontal places are split into strips of 320 and a remainder; the default horizon centre
  // falls exactly on the start of strip 3.
  EXPECT_EQ(d.horizonStrip, 3);
  EXPECT_EQ(d.horizonX, 0);
  for (const auto& l : d.lights) EXPECT_FALSE(l.active);
  for (const auto& g : d.gauges) EXPECT_FALSE(g.active);
}

TEST_F(CockpitDescriptionTest, ValuesOutOfRangeTakeSafeValues) {
  const CockpitDescription d = read(
      "[PANEL]\nFileName=..\\..\\secret.bmp\nPanelHeight=5000\nNightGScale=99\n"
      "[PANELST]\nNUM=40\nOFFSET35=7\n"
      "[HORIZON]\nOnMfd=1\nClockCenterX=1000\nScale=nan\n"
      "[HUD]\nFileName=C:\\hud.bmp\n[LIGHTSON]\nFileName=sub\\lights.bmp\n"
      "[SPEEDCLOCK]\nActive=1\nFullClock=0.0\n[ALTITUDELOCK]\nActive=1\nFullClock=inf\n"
      "[FUELCLOCK]\nActive=1\nFullClock=1000.0\nAngleOffset=1e999\nOffsetX=700\n"
      "[LIGHT003]\nActive=1\nLeft=10\nRight=5\n[LIGHT009]\nActive=1\nRight=9\nBottom=9\nAnimFrames=0\n");
  EXPECT_EQ(d.panelFile, "NULL");
  EXPECT_EQ(d.panelHeight, 0);
  EXPECT_EQ(d.nightGreen, 2);
  EXPECT_EQ(d.outlineCount, CockpitDescription::kMaxOutline);
  // Split, 1000 would have become strip 3 and 40.
  EXPECT_EQ(d.horizonX, 1000);  // on a display: kept unsplit
  EXPECT_EQ(d.horizonStrip, 0);
  EXPECT_EQ(d.horizonScale, 0.0f);
  EXPECT_EQ(d.hudFile, "NULL");
  EXPECT_EQ(d.lightsFile, "sub\\lights.bmp");
  // FullClock is the value of one full turn and divides 2 pi, so 0 and inf give no usable angle
  // and switch the gauge off.
  EXPECT_FALSE(d.gauges[1].active);  // SPEEDCLOCK: no value per turn
  EXPECT_FALSE(d.gauges[0].active);  // ALTITUDELOCK
  ASSERT_TRUE(d.gauges[2].active);
  // 1e999 does not fit a float. Only the offset falls back to 0; the gauge itself stays active.
  EXPECT_EQ(d.gauges[2].angleOffset, 0.0f);
  EXPECT_FLOAT_EQ(d.gauges[2].radiansPerUnit, 6.283185f / 1000.0f);
  // OffsetX=700 is 2 * 320 + 60.
  EXPECT_EQ(d.gauges[2].strip, 2);
  EXPECT_EQ(d.gauges[2].centreX, 60);
  // Right=5 lies left of Left=10, so the light has no area to show.
  EXPECT_FALSE(d.lights[3].active);  // no image
  EXPECT_EQ(d.animated.animFrames, 2);
}

TEST_F(CockpitDescriptionTest, NamesLeavingTheCockpitFolderAreRefused) {
  // Covers steps upwards at the start and in the middle, a leading separator of either kind, a
  // drive letter and a doubled separator.
  for (const char* bad : {"..", "..\\x", "a\\..\\..\\b", "\\abs", "/abs", "C:x", "a\\\\b", ""})
    EXPECT_EQ(cockpitview::safeFileName(bad), "NULL") << bad;
  EXPECT_EQ(cockpitview::safeFileName("Eagle"), "Eagle");
  EXPECT_EQ(cockpitview::safeFileName("a\\b.bmp"), "a\\b.bmp");
  write("Cp/Cockpits.ibx", "[COCKPITS]\nCockpit002=..\\..\\etc\n");
  CockpitDescription d;
  d.readCockpitList("Cp\\", 2, nullptr);
  EXPECT_EQ(d.subdirectory, "NULL");
}

TEST_F(CockpitDescriptionTest, CockpitInfoCountsTheDisplays) {
  write("brix.ini", "[Render]\nCockpitDir=Cp\n");
  // Called for the files it writes; the description it returns is not needed.
  read("[MFD]\nLeftActive=1\nRightActive=0\nMiddleActive=0\n[PANELRWR]\nActive=1\n[HORIZON]\nOnMfd=1\n");
  CockpitInfo info{};
  ASSERT_TRUE(CockpitRender::getCockpitInfo(&info, 0));
  EXPECT_EQ(info.mfdCount, 1);
  EXPECT_EQ(info.panelRwr, 1);
  EXPECT_EQ(info.horizonOnMfd, 1);
  // The list names type 0 only. Unlike the plain reads, this call reports an unlisted type as a
  // failure.
  EXPECT_FALSE(CockpitRender::getCockpitInfo(&info, 9));
  EXPECT_FALSE(CockpitRender::getCockpitInfo(nullptr, 0));
}

}  // namespace
