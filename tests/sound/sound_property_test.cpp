/*
 * Checks the path from a line of the sound table to a playable sample. Names become SoundId keys,
 * lines become SoundProperty records, and a table file is read through bounded lines into a
 * SoundPropertyTable. The last test writes the demo world's files, reads the table back, opens
 * each WAV it names and loads the samples into a sound unit. The earlier tests fix what happens to
 * malformed input: some lines are refused, some values are held within range, and the first
 * definition of a key wins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "../test_folder.h"
#include "kernel/text_table.h"
#include "platform/wav.h"
#include "sound/sound_property.h"
#include "sound/sound_unit.h"
#include "soundwriters/sound_writers.h"

namespace {

TEST(SoundId, KeysFromNames) {
  struct Case {
    const char* category;
    const char* index;
    std::uint32_t expectCategory, expectIndex, expectVariant;
  };
  // The fallbacks differ. An unknown category gives an all-zero id, while an unknown index in a
  // known category keeps the category with index 0. SFX_TAKE_OFF accepts any index name and yields
  // 0. The OST_F16 row is the one whose variant is not 0.
  const Case cases[] = {
      {"SFX_WEAPON_EXPLODED", "OST_HARM", 10, 590, 0},
      {"VOC_BBETTY", "BTY_PULL_UP", 44, 10, 0},
      {"SFX_OBJECT_SPECIFIC", "OST_F16", 14, 28, 100},
      {"SFX_TAKE_OFF", "ANYTHING", 5, 0, 0},
      {"SFX_WARNING", "WRN_AOA", 24, 17, 0},
      {"VOC_WINGMAN", "WINGMAN_EJECT_EJECT", 55, 7, 0},
      {"NO_SUCH_CATEGORY", "OST_HARM", 0, 0, 0},
      {"SFX_WEAPON_EXPLODED", "NO_SUCH_INDEX", 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.index);
    const SoundId id = makeSoundId(soundCategoryFromName(c.category), c.index);
    EXPECT_EQ(id.category(), c.expectCategory);
    EXPECT_EQ(id.index(), c.expectIndex);
    EXPECT_EQ(id.variant(), c.expectVariant);
  }
  // An unknown object name is no sound at all.
  EXPECT_EQ(makeSoundId(14, "OBJ_NOTHING").key(), 0u);
  // Index and variant cannot spill into the fields next to them.
  const SoundId masked(7, 0x1FFF, 0x1005);
  // The index 0x1FFF keeps its low twelve bits, 0xFFF, and the variant 0x1005 loses its top bit
  // and becomes 5. Without the masking, the excess bits would change a neighbouring field and so
  // name a different sound.
  EXPECT_EQ(masked.category(), 7u);
  EXPECT_EQ(masked.index(), 0xFFFu);
  EXPECT_EQ(masked.variant(), 5u);
}

TEST(SoundProperty, ParsesTheColumns) {
  // After the two names and a column not checked here come class, preload, playback mode, 3D flag,
  // group, variant count, inside and outside volume, and minimum and maximum distance. The rest of
  // the line is the file name, so it may contain a space, and the extra blank before it is
  // dropped.
  const auto p = SoundProperty::parse("VOC_BBETTY BTY_PULL_UP x speech Y t y 101 9 0.5 0.25 10 900  Pull Up");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->key, SoundId(44, 10, 0));
  EXPECT_EQ(p->volumeClass, 3);
  EXPECT_EQ(p->preload, 1);
  // Mode 2 comes from the letter T, here in lower case. It counts as looping, as does mode 0 from
  // C, while O gives 1 and plays once.
  EXPECT_EQ(p->playbackMode, 2);
  EXPECT_TRUE(p->loops());
  EXPECT_EQ(p->is3D, 1);
  EXPECT_EQ(p->group, 101);
  EXPECT_EQ(p->variantCount, 5);  // 9 is held at five variants
  EXPECT_FLOAT_EQ(p->insideVolume, 0.5f);
  EXPECT_FLOAT_EQ(p->outsideVolume, 0.25f);
  EXPECT_FLOAT_EQ(p->minimumDistance, 10.0f);
  EXPECT_FLOAT_EQ(p->maximumDistance, 900.0f);
  EXPECT_EQ(p->fileName, "Pull Up");

  struct Letters {
    const char* line;
    int volumeClass, preload, mode, is3D;
  };
  // Upper and lower case are equal, and whole words work as well as single letters. Unknown
  // letters do not refuse a line: class z becomes 0, and playback mode q becomes 1, the play-once
  // mode.
  const Letters letters[] = {
      {"SFX_FLAPS x x Engine n C n 0 0 1 1 1 1 f", 1, 0, 0, 0},
      {"SFX_FLAPS x x fx y o N 0 0 1 1 1 1 f", 2, 1, 1, 0},
      {"SFX_FLAPS x x Voice n q n 0 0 1 1 1 1 f", 3, 0, 1, 0},
      {"SFX_FLAPS x x z n T n 0 0 1 1 1 1 f", 0, 0, 2, 0},
  };
  for (const Letters& l : letters) {
    SCOPED_TRACE(l.line);
    const auto q = SoundProperty::parse(l.line);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->volumeClass, l.volumeClass);
    EXPECT_EQ(q->preload, l.preload);
    EXPECT_EQ(q->playbackMode, l.mode);
    EXPECT_EQ(q->is3D, l.is3D);
  }
}

TEST(SoundProperty, RefusesIncompleteAndOversizedLines) {
  // The two lengths stand on either side of the limit: 99 characters are the longest name
  // accepted, and a longer one refuses the whole line instead of being shortened.
  const std::string name99(99, 'n');
  const std::string name100(100, 'n');
  const std::string head = "SFX_FLAPS x x E Y O N 0 0 1 1 10 100 ";
  EXPECT_TRUE(SoundProperty::parse(head + name99));
  EXPECT_FALSE(SoundProperty::parse(head + name100));  // does not fit the name field
  EXPECT_FALSE(SoundProperty::parse("SFX_FLAPS x x E Y O N 0 0 1 1 10 100"));  // no file name
  EXPECT_FALSE(SoundProperty::parse("SFX_FLAPS x x E Y O N 0 0 1 flaps"));
  EXPECT_FALSE(SoundProperty::parse("SFX_FLAPS x x E Y O N zero 0 1 1 10 100 flaps"));
  // A negative distance refuses the line, and so does a volume that is not a number, unlike the
  // merely out-of-range values below.
  EXPECT_FALSE(SoundProperty::parse("SFX_FLAPS x x E Y O N 0 0 1 1 -10 100 flaps"));
  EXPECT_FALSE(SoundProperty::parse("SFX_FLAPS x x E Y O N 0 0 nan 1 10 100 flaps"));
  // Out-of-range counts and volumes are pulled to the nearest limit and the line is kept: -3
  // variants become 0, the inside volume 7 becomes 1 and the outside volume -2 becomes 0.
  const auto held = SoundProperty::parse("SFX_FLAPS x x E Y O N 0 -3 7 -2 10 100 flaps");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->variantCount, 0);
  EXPECT_FLOAT_EQ(held->insideVolume, 1.0f);
  EXPECT_FLOAT_EQ(held->outsideVolume, 0.0f);
}

TEST(SoundPropertyTable, LoadsTheFirstDefinitionOfEachKey) {
  TestFolder folder("kov-soundprop");
  const std::string path = (folder / "SoundProp.trx").string();
  // Each line tests one case: a comment, a blank line, a valid record, a second record with the
  // same key, an overlong line, a line with too few columns, and a valid last line without a line
  // end.
  std::ofstream(path, std::ios::binary) << "; comment line\r\n"
                                           "\r\n"
                                           "SFX_FLAPS x x E Y O N 0 0 1 1 10 100 flaps\r\n"
                                           "SFX_FLAPS x x F N C Y 3 2 0.5 0.5 20 200 other\r\n"
                                           "SFX_WHEELS x x E Y O N 0 0 1 1 10 100 " +
                                               std::string(300, 'w') +
                                               "\n"
                                               "SFX_WIND x\n"
                                               "SFX_WEAPON_EXPLODED OST_BOMB x F Y O Y 0 0 1 1 10 5000 boom";
  SoundPropertyTable table;
  EXPECT_FALSE(table.load((folder / "missing.trx").string()));
  EXPECT_EQ(table.size(), 0u);
  ASSERT_TRUE(table.load(path));
  // Only the first SFX_FLAPS line and the bomb line survive. One bad line does not stop the load,
  // or the bomb at the end would be missing.
  EXPECT_EQ(table.size(), 2u);
  const auto flaps = table.find(SoundId(25, 0, 0));
  ASSERT_TRUE(flaps);
  EXPECT_EQ(flaps->fileName, "flaps");
  // Class 1 is the E of the first definition. Had the duplicate replaced it, this would be 2, and
  // the file name would be "other".
  EXPECT_EQ(flaps->volumeClass, 1);
  const auto boom = table.find(SoundId(10, 500, 0));
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->fileName, "boom");
  EXPECT_FALSE(table.find(SoundId(26, 0, 0)));  // the cut line
}

TEST(TextTableLines, BoundedLinesAndCounts) {
  TestFolder folder("kov-texttable");
  const std::string path = (folder / "t.trx").string();
  std::ofstream(path, std::ios::binary) << "abc\r\n" << std::string(10, 'x') << "\r\nlast";
  std::vector<TextTableLine> lines;
  // The numbers are the longest text kept per line, 5 characters, and the most lines delivered,
  // 10. The callback returns true to go on reading.
  ASSERT_TRUE(readTextTableLines(path, 5, 10, [&](const TextTableLine& l) {
    lines.push_back(l);
    return true;
  }));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "abc");
  EXPECT_FALSE(lines[0].cut);
  // The other five characters are dropped with the line. They must not turn up as a line of their
  // own, which the count of three confirms.
  EXPECT_EQ(lines[1].text, "xxxxx");
  EXPECT_TRUE(lines[1].cut);
  EXPECT_EQ(lines[2].text, "last");
  lines.clear();
  ASSERT_TRUE(readTextTableLines(path, 5, 2, [&](const TextTableLine& l) {
    lines.push_back(l);
    return true;
  }));
  // Reaching the line limit ends the reading but still counts as success, so the return value does
  // not tell a caller that lines were left over.
  EXPECT_EQ(lines.size(), 2u);
  // A line exactly at the cap with CR LF is whole.
  std::ofstream(path, std::ios::binary) << "12345\r\n";
  lines.clear();
  readTextTableLines(path, 5, 10, [&](const TextTableLine& l) {
    lines.push_back(l);
    return true;
  });
  ASSERT_EQ(lines.size(), 1u);
  // The carriage return takes no room from the five characters; if it did, this line would be
  // reported as cut.
  EXPECT_EQ(lines[0].text, "12345");
  EXPECT_FALSE(lines[0].cut);
}

// The demo world's table names every sound it keeps, each of its files is there and plays.
TEST(SoundWriters, TheDemoTableAndItsFiles) {
  TestFolder folder("kov-soundfiles");
  const std::string data = (folder / "Data").string();
  const std::string wav = (folder / "Wav").string();
  ASSERT_TRUE(soundwriters::writeSoundFiles(data, wav));
  SoundPropertyTable table;
  ASSERT_TRUE(table.load(data + "/SoundProp.trx"));
  // Equal counts mean that no demo line was refused and that no two lines share a key, since a
  // duplicate would be dropped in loading.
  EXPECT_EQ(table.size(), soundwriters::demoSoundLines().size());
  std::size_t files = 0;
  table.forEach([&](SoundProperty& p) {
    SCOPED_TRACE(p.fileName);
    EXPECT_NE(p.key.key(), 0u);
    // A count of 0 still means one file, named without a number. With 3 variants the names end in
    // 01, 02 and 03.
    const int count = std::max(1, p.variantCount);
    for (int i = 1; i <= count; ++i) {
      char name[128];
      std::snprintf(name, sizeof name, p.variantCount > 0 ? "%s%02d.wav" : "%s.wav", p.fileName.c_str(), i);
      const auto sound = kov::platform::readWav(wav + "/" + name);
      ASSERT_TRUE(sound) << name;
      EXPECT_GT(sound->seconds(), 0.05);
      ++files;
    }
  });
  // Keeps the loop above from passing on a table that names hardly any files.
  EXPECT_GT(files, 40u);
  EXPECT_TRUE(kov::platform::readWav(wav + "/EndWorld.wav"));
  // The keys the simulation plays: the engine's four, the fighters' own loop, the gun's
  // bursts, launches and explosions of the demo weapons, wheels, the player-hit shout.
  const SoundId played[] = {SoundId(6, 0, 0),    SoundId(7, 0, 0),    SoundId(8, 0, 0),    SoundId(9, 0, 0),
                            SoundId(14, 28, 0),  SoundId(14, 560, 0), SoundId(20, 0, 0),   SoundId(20, 560, 0),
                            SoundId(20, 570, 0), SoundId(10, 560, 0), SoundId(10, 565, 0), SoundId(10, 500, 0),
                            SoundId(12, 0, 0),   SoundId(13, 0, 0),   SoundId(17, 0, 0),   SoundId(40, 0, 0),
                            SoundId(41, 0, 0),   SoundId(55, 7, 0)};
  for (const SoundId& key : played) EXPECT_TRUE(table.find(key)) << std::hex << key.key();
  // Engine sounds have to loop, because they keep sounding while the engine's state does not
  // change.
  for (int category = 6; category <= 9; ++category)
    EXPECT_TRUE(table.find(SoundId(static_cast<std::uint32_t>(category), 0, 0))->loops()) << "engine " << category;

  // Loaded into a sound unit: every preloaded record has all its handles, the records of
  // one group share one reserved channel.
  SoundUnit unit(100);
  ASSERT_EQ(unit.init(20, nullptr), 1);
  std::map<std::int32_t, int> groups;
  loadSoundSamples(table, unit, wav + "/", groups);
  table.forEach([&](SoundProperty& p) {
    SCOPED_TRACE(p.fileName);
    // A record not marked for preloading gets no handle at load time, so handle 0 is the expected
    // result here and not a failure.
    if (p.preload == 0) {
      EXPECT_EQ(p.handles[0], 0u);
      return;
    }
    for (int i = 0; i < std::max(1, p.variantCount); ++i) EXPECT_NE(p.handles[static_cast<std::size_t>(i)], 0u);
  });
  // loadSoundSamples fills this map from group number to channel number. Records without a group
  // do not appear in it.
  ASSERT_EQ(groups.size(), 4u);  // 1, 2, 3 and the speech group 101
  for (const auto& [group, channel] : groups) {
    // This must be checked first, because a negative number could not be used to look up a
    // channel.
    ASSERT_GE(channel, 0);
    EXPECT_EQ(unit.channel(channel)->reservation, 1);
  }
}

}  // namespace
