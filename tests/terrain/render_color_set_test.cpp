/*
 * These tests pin down how a colour set is read, filtered and interpolated over the day, and how
 * sunlight follows the clock. Most colour tests build records whose fields are consecutive
 * numbers, encode them to text, load that text and compare single channels, so an expected value
 * shows which field and which blend it came from. Times passed to the code under test are
 * milliseconds since midnight, while loaded records hold minutes. The sunlight test uses no colour
 * set and checks values at and just before the hours where the result switches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terrain/render/color_set.h"
#include "terrainwriters/color_set_writer.h"

namespace {

using terrainwriters::ColorSetRecord;

constexpr std::uint32_t kMinute = 60000;

// Gives the sixteen values base to base + 15 in field order, so a result can be traced to its
// field: with base 0 the haze blue is 5 and the haze amount 15.
ColorSetRecord record(int hour, int minute, int base) {
  ColorSetRecord r;
  r.hour = hour;
  r.minute = minute;
  r.zenith = {base, base + 1, base + 2};
  r.haze = {base + 3, base + 4, base + 5};
  r.towardSun = {base + 6, base + 7, base + 8};
  r.acrossSun = {base + 9, base + 10, base + 11};
  r.awayFromSun = {base + 12, base + 13, base + 14};
  r.hazeAmount = base + 15;
  return r;
}

// A failed load and a text without records both return 0, yet the count stays 1: the built-in
// record remains and Compute still has colours to work with.
TEST(ColorSet, DefaultRecordUntilAFileIsRead) {
  ColorSet set;
  EXPECT_EQ(set.Load("/nonexistent/DefColorSet.tcs"), 0);
  EXPECT_EQ(set.LoadText("; only a comment\n"), 0);
  ASSERT_EQ(set.count(), 1);
  const auto out = set.Compute(3 * 3600000u, 0);
  EXPECT_EQ(out.zenith.r, 89);
  EXPECT_EQ(out.zenith.g, 150);
  EXPECT_EQ(out.haze.r, 0);
  EXPECT_EQ(out.hazeAmount, 255);
}

TEST(ColorSet, InterpolatesBetweenRecordsAndClampsAtTheEnds) {
  ColorSet set;
  ASSERT_EQ(set.LoadText(terrainwriters::encodeColorSetFile({record(6, 0, 0), record(8, 0, 100), record(12, 0, 200)})), 3);
  struct Case {
    std::uint32_t minutes;
    int zenithRed, hazeBlue, amount;
  };
  // 420 lies halfway between 360 and 480, so zenith red is 50; 540 is a quarter of the way from
  // 480 to 720, so it is 125. Minutes 0 and 1439 lie outside the records and take the first and
  // last one unchanged.
  for (const Case& c : {Case{0, 0, 5, 15}, {360, 0, 5, 15}, {420, 50, 55, 65}, {450, 75, 80, 90}, {480, 100, 105, 115},
                        {540, 125, 130, 140}, {720, 200, 205, 215}, {1439, 200, 205, 215}}) {
    const auto r = set.Interpolated(c.minutes * kMinute);
    EXPECT_EQ(r.colours[0].r, c.zenithRed) << c.minutes;
    EXPECT_EQ(r.colours[4].b, c.hazeBlue) << c.minutes;
    EXPECT_EQ(r.hazeAmount, c.amount) << c.minutes;
  }
}

TEST(ColorSet, SkipsRecordsThatDoNotMoveForwardAndStopsAtEighty) {
  ColorSet set;
  // A duplicate time would divide by zero; an earlier time would divide by a negative span.
  ASSERT_EQ(set.LoadText(terrainwriters::encodeColorSetFile({record(6, 0, 0), record(6, 0, 50), record(5, 0, 60),
                                                             record(7, 0, 100)})),
            2);
  // 390 is halfway from 6:00 to 7:00, and 50 is the middle of 0 and 100, so the two kept records
  // are the first and the last.
  EXPECT_EQ(set.Interpolated(390 * kMinute).colours[0].r, 50);

  std::vector<ColorSetRecord> many;
  // Times run from 0:00 to 1:39 in steps of one minute, so each record moves forward and only the
  // limit can drop any. Record 79 holding 79 shows that the first eighty stay.
  for (int i = 0; i < 100; ++i) many.push_back(record(i / 60, i % 60, i));
  ColorSet full;
  EXPECT_EQ(full.LoadText(terrainwriters::encodeColorSetFile(many)), ColorSet::kMaxRecords);
  EXPECT_EQ(full.count(), ColorSet::kMaxRecords);
  EXPECT_EQ(full.record(79).colours[0].r, 79);
}

// A record with a field out of its range (hours 0 to 23, minutes 0 to 59, colours and haze
// amount 0 to 255) is skipped; the records after it still load and interpolate.
TEST(ColorSet, SkipsRecordsWithAFieldOutOfRange) {
  const std::string good = " 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n";
  // Besides values just past each limit there are some that strain the arithmetic: 153391690 hours
  // times 60 is 9203501400, more than 32 bits hold.
  const char* const bad[] = {
      "24 0",  "-1 0", "7 60", "7 -1", "9223372036854775807 0", "0 -2147483648", "153391690 0",
  };
  const std::string badColours[] = {
      "7 0 256 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n",
      "7 0 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 -1\n",
      "7 0 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 256\n",
  };
  std::vector<std::string> lines;
  for (const char* b : bad) lines.push_back(std::string(b) + good);
  for (const std::string& b : badColours) lines.push_back(b);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ColorSet set;
    const std::string text = line + "6 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n23 0 90 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    ASSERT_EQ(set.LoadText(text), 2);
    // The count alone would not show a wrongly kept 7:00 record: it would push out the 6:00 one as
    // a step back and still leave two. The times tell them apart.
    EXPECT_EQ(set.record(0).minutes, 360);
    EXPECT_EQ(set.record(1).minutes, 1380);
    EXPECT_EQ(set.Interpolated(60 * kMinute).colours[0].r, 0);
    // 870 is the midpoint of 360 and 1380, so red is half of 90.
    EXPECT_EQ(set.Interpolated(870 * kMinute).colours[0].r, 45);
  }
}

TEST(ColorSet, HorizonColourFollowsTheSun) {
  ColorSet set;
  // With a single record the time has no influence, which leaves the heading as the only thing
  // that changes the horizon.
  ASSERT_EQ(set.LoadText(terrainwriters::encodeColorSetFile({record(12, 0, 0)})), 1);
  set.sunAzimuth = 90.0f;
  // v = 180 - heading: equal to the azimuth gives colour 2, opposite colour 4, across colour 3.
  EXPECT_EQ(set.Compute(0, 90).horizon.r, 6);
  EXPECT_EQ(set.Compute(0, -90).horizon.r, 12);
  EXPECT_EQ(set.Compute(0, 0).horizon.r, 9);
  // Here v is 135, 45 degrees from the sun; the exact middle is 7.5 and the expected value drops
  // the fraction.
  EXPECT_EQ(set.Compute(0, 45).horizon.r, 7);  // halfway from colour 2 (6) to colour 3 (9)
}

TEST(SunLight, TimeOfDay) {
  const std::uint32_t hour = 3600000;
  // One minute before 5:00 is still night; the next block shows that 5:00 itself is not.
  const auto night = computeSunLight(4 * hour + 59 * kMinute, 0x00FFFFFF, 0.0f, 1);
  EXPECT_TRUE(night.night);
  EXPECT_EQ(night.colour.r, 20);
  EXPECT_EQ(night.colour.b, 60);
  EXPECT_FLOAT_EQ(night.direction[2], -1.0f);
  EXPECT_FLOAT_EQ(night.azimuth, 180.0f);

  const auto dawn = computeSunLight(5 * hour, 0x00FFFFFF, 0.0f, 1);
  EXPECT_FALSE(dawn.night);
  EXPECT_FLOAT_EQ(dawn.azimuth, 90.0f);
  EXPECT_NEAR(dawn.intensity, 0.2f, 1e-6f);
  EXPECT_FALSE(dawn.daylight);

  const auto noon = computeSunLight(12 * hour + 30 * kMinute, 0x00804020, 0.5f, 7);
  EXPECT_FLOAT_EQ(noon.azimuth, 180.0f);
  EXPECT_NEAR(noon.intensity, 0.6f, 1e-6f);
  EXPECT_TRUE(noon.daylight);
  EXPECT_EQ(noon.shadows, 7);
  // Red comes from the low byte of the input, 0x20: 32 * 0.5 + 127.5 is 143.5, cut to 143. The
  // ambient word below holds red in bits 16 to 23 instead, so the byte order differs between input
  // and output.
  EXPECT_EQ(noon.colour.r, static_cast<int>(0x20 * 0.5f + 127.5f));
  EXPECT_EQ(noon.ambientWord, 0xFF000000u | (noon.colour.r << 16) | (noon.colour.g << 8) | noon.colour.b);

  // The shadow argument comes through at 8:00, but the result is 0 at 7:59 and at 17:00.
  EXPECT_EQ(computeSunLight(8 * hour, 0, 0, 1).shadows, 1);
  EXPECT_EQ(computeSunLight(17 * hour, 0, 0, 1).shadows, 0);
  EXPECT_EQ(computeSunLight(7 * hour + 59 * kMinute, 0, 0, 1).shadows, 0);
}

}  // namespace
