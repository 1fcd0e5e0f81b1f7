// The reference screen: refers.ref's reader with its bounds and refusals, and the screen in
// a menu window (order, side and category filters, Next and Prev, the views, missing files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "menu/content_views.h"
#include "menu/reference_file.h"
#include "menu/reference_screen.h"
#include "menu/skin_list_box.h"
#include "menuwriters/reference_writers.h"
#include "platform/bmp.h"
#include "platform/file_io.h"
#include "menu_window_fixture.h"

namespace {

namespace pf = kov::platform;

// An empty name falls back to the title, and the model path is built from the resulting name. A
// climbing name such as "..\\secret" therefore also yields the model "Models\\..\\secret.x". An
// entry without a name has to be made by clearing the field afterwards.
ReferenceEntry entry(const std::string& title, int own, int enemy, int category, const std::string& name = "") {
  ReferenceEntry e;
  e.title = title;
  e.name = name.empty() ? title : name;
  e.model = "Models\\" + e.name + ".x";
  e.ownForces = own;
  e.enemy = enemy;
  e.category = category;
  return e;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Writer and reader are checked against each other first, then the reader alone on damaged copies
// of the same bytes, so the expected counts follow from one known two-entry file.
TEST(ReferenceFile, ReadsWhatTheWriterWritesAndBoundsTheCountByTheBytes) {
  const std::string two = menuwriters::referenceFileBytes({entry("Falcon", 1, 0, 0), entry("Tank", 0, 1, 3)});
  const auto read = parseReferenceFile(bytesOf(two));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].title, "Tank");
  EXPECT_EQ(read[1].model, "Models\\Tank.x");
  EXPECT_EQ(read[1].enemy, 1);
  EXPECT_EQ(read[1].category, 3);

  struct Case {
    std::string bytes;
    std::size_t entries;
  };
  // The first four bytes hold the count, low byte first, so byte 3 is its top byte and the count
  // becomes 0x7F000002. Two whole records follow, and two are expected.
  std::string oversized = two;
  oversized[3] = '\x7F';  // a count far beyond the file
  std::string cut = two.substr(0, two.size() - 1);
  // Input shorter than the count gives nothing. Dropping the last byte leaves the second record
  // incomplete, so one entry remains. The first four bytes alone claim two entries but carry no
  // record, hence 0.
  const Case cases[] = {{"", 0}, {"\x01\x00", 0}, {oversized, 2}, {cut, 1}, {two.substr(0, 4), 0}};
  for (const Case& c : cases) EXPECT_EQ(parseReferenceFile(bytesOf(c.bytes)).size(), c.entries) << c.bytes.size();
}

TEST(ReferenceFile, TextsEndWithinTheirFieldsAndNamesStayUnderTheirRoots) {
  std::string bytes = menuwriters::referenceFileBytes({entry("Falcon", 1, 0, 0)});
  // No terminator anywhere in the title and name fields.
  for (std::size_t k = 4; k < 4 + 32 + 256; ++k) bytes[k] = 'A';
  // The loop filled bytes 4 to 291, which are 32 of title and 256 of name. Each text must stop at
  // its own field's width: a reader looking for a terminator would run the title into the name.
  const auto read = parseReferenceFile(bytesOf(bytes));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].title, std::string(32, 'A'));
  EXPECT_EQ(read[0].name, std::string(256, 'A'));

  // Steps upwards, rooted paths and drive paths each cause the whole entry to be dropped, not just
  // its name.
  for (const char* name : {"..\\secret", "a\\..\\..\\b", "\\abs", "/abs", "C:\\abs"})
    EXPECT_TRUE(parseReferenceFile(bytesOf(menuwriters::referenceFileBytes({entry("X", 1, 0, 0, name)}))).empty())
        << name;
  // The model still reads "Models\\W.x" here, so the empty name alone is the reason for the
  // refusal.
  ReferenceEntry unnamed = entry("W", 1, 0, 0);
  unnamed.name.clear();
  EXPECT_TRUE(parseReferenceFile(bytesOf(menuwriters::referenceFileBytes({unnamed}))).empty());
  // The name "Y" is acceptable, which shows that the model path is checked on its own.
  ReferenceEntry climbing = entry("Y", 1, 0, 0);
  climbing.model = "..\\..\\etc\\passwd";
  EXPECT_TRUE(parseReferenceFile(bytesOf(menuwriters::referenceFileBytes({climbing}))).empty());
  // Two dots inside a longer part are no step upwards, so a plain search for ".." would refuse too
  // much.
  EXPECT_EQ(parseReferenceFile(bytesOf(menuwriters::referenceFileBytes({entry("Z", 1, 0, 0, "a..b")}))).size(), 1u);
}

// Each test writes its database under the fixture's folder first and then opens the screen with
// state 5, because the entries are read from the files present at that point.
class ReferenceScreenTest : public MenuWindowFixture<RecordingMenuShell> {
 protected:
  ReferenceScreenTest() : MenuWindowFixture("kov-reference") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be asked for here before the folder is used.
    if (HasFatalFailure()) return;
    // "Ref" must match the folder that writeDatabase fills, as the screen finds its files through
    // this setting.
    ASSERT_TRUE(pf::writeFileBytes(folder / "brix.ini", std::string("[MENU]\r\nReferencePath=Ref\r\n")));
  }
  // The database and each entry's description (all but those named in missing).
  void writeDatabase(const std::vector<ReferenceEntry>& entries, const std::vector<std::string>& missing = {}) {
    ASSERT_TRUE(pf::writeFileBytes(folder / "Ref" / "refers.ref", menuwriters::referenceFileBytes(entries),
                                   pf::MakeFolders::Yes));
    for (const ReferenceEntry& e : entries) {
      // A skipped entry stays in refers.ref, so it is listed and can be shown while its
      // description file is absent.
      if (std::find(missing.begin(), missing.end(), e.name) != missing.end()) continue;
      ASSERT_TRUE(pf::writeFileBytes(folder / "Ref" / e.name / (e.name + "_0.rtf"),
                                     menuwriters::referenceDescription(e), pf::MakeFolders::Yes));
    }
  }
  // Gives null when the menu shows another screen, so tests check it after opening the window.
  CReferenceScreen* screen() { return dynamic_cast<CReferenceScreen*>(menu.screen()); }
  std::string shownTitle() {
    // titleShown is an index into the sorted entries, or -1 when nothing is shown, which becomes
    // an empty title here.
    const int i = screen()->titleShown();
    return i < 0 ? std::string() : screen()->entries()[static_cast<std::size_t>(i)].title;
  }
};

// A comparison by character codes would put "Nighthawk" before "mig", since capitals come first.
// Allied fighters are then indexes 0 and 1, and "Tank" is left out by both side and category.
TEST_F(ReferenceScreenTest, EntriesSortWithoutCaseAndFilterBySide) {
  writeDatabase({entry("Nighthawk", 1, 0, 0), entry("mig", 1, 1, 0), entry("Tank", 0, 1, 3)});
  ASSERT_TRUE(menu.createWindow(5, &main));
  ASSERT_NE(screen(), nullptr);
  std::vector<std::string> titles;
  for (const ReferenceEntry& e : screen()->entries()) titles.push_back(e.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"mig", "Nighthawk", "Tank"}));
  EXPECT_EQ(screen()->view(), CReferenceScreen::kDescription);
  EXPECT_EQ(shownTitle(), "mig");
  EXPECT_TRUE(disabled("Prev"));
  EXPECT_FALSE(disabled("Next"));
  click("Next");
  EXPECT_EQ(shownTitle(), "Nighthawk");
  EXPECT_FALSE(disabled("Prev"));
  EXPECT_TRUE(disabled("Next"));
  // The entry of both sides is listed under "Enemy" as well, alone there among the fighters.
  click("Enemy");
  EXPECT_EQ(shownTitle(), "mig");
  EXPECT_TRUE(disabled("Prev"));
  EXPECT_TRUE(disabled("Next"));
}

// Sorted, the entries run A1, A2, B1, B2, Falcon, Hog, Sidewinder. The first match is therefore
// not the first entry, and both buttons must go by matches instead of the ends of the list.
TEST_F(ReferenceScreenTest, ALoneMatchDisablesBothWaysAndWeaponsListShowsAG) {
  writeDatabase({entry("A1", 0, 1, 3), entry("A2", 0, 1, 3), entry("B1", 0, 1, 9), entry("B2", 0, 1, 8),
                 entry("Falcon", 1, 0, 0), entry("Hog", 1, 0, 9), entry("Sidewinder", 1, 0, 8)});
  ASSERT_TRUE(menu.createWindow(5, &main));
  // The only fighter is at index 4.
  EXPECT_EQ(screen()->titleShown(), 4);
  EXPECT_TRUE(disabled("Prev"));
  EXPECT_TRUE(disabled("Next"));
  // The side stays Allies, so the weapons B1 and B2 of the other side are passed over although
  // they sort earlier.
  click("Weapons");
  EXPECT_EQ(screen()->category(), ReferenceEntry::kAirToAir);
  EXPECT_EQ(shownTitle(), "Sidewinder");
  screen()->categoryList()->setSelection(1);  // "AG"
  EXPECT_EQ(screen()->category(), ReferenceEntry::kAirToGround);
  EXPECT_EQ(shownTitle(), "Hog");
  // A category without a match for the side leaves the entry shown.
  click("Vehicles");
  EXPECT_EQ(screen()->category(), ReferenceEntry::kTanks);
  EXPECT_EQ(shownTitle(), "Hog");
}

// Harrier is listed without a description file, and no picture or movie file is written for either
// entry.
TEST_F(ReferenceScreenTest, ViewsAreMadeOnceAndMissingFilesAreNamed) {
  writeDatabase({entry("Falcon", 1, 0, 0), entry("Harrier", 1, 0, 0)}, {"Harrier"});
  ASSERT_TRUE(menu.createWindow(5, &main));
  CRichTextView* description = screen()->descriptionView();
  ASSERT_NE(description, nullptr);
  EXPECT_FALSE(description->document().text().empty());
  // Choosing the view already shown must keep the same object, so the pointer taken above is
  // compared.
  click("Description");
  EXPECT_EQ(screen()->descriptionView(), description);
  EXPECT_TRUE(shell.notices.empty());
  click("Next");
  ASSERT_EQ(shell.notices.size(), 1u);
  // "Not exists|" is 11 characters long: the notice's first part, then the separator before the
  // text that names the file.
  EXPECT_EQ(shell.notices[0].substr(0, 11), "Not exists|");
  EXPECT_NE(shell.notices[0].find("Harrier_0.rtf"), std::string::npos);
  click("Pictures");
  EXPECT_EQ(screen()->descriptionView(), nullptr);
  EXPECT_NE(screen()->pictureView(), nullptr);
  click("Video");
  EXPECT_EQ(screen()->pictureView(), nullptr);
  EXPECT_NE(screen()->videoView(), nullptr);  // made again, empty, after the missing movie
  // Earlier steps have left notices too, so the latest one is examined.
  EXPECT_NE(shell.notices.back().find("Harrier_0.avi"), std::string::npos);
}

// With no refers.ref in the folder the screen still opens, and Next has to cope with an empty
// list.
TEST_F(ReferenceScreenTest, NoDatabaseShowsNothing) {
  ASSERT_TRUE(menu.createWindow(5, &main));
  EXPECT_TRUE(screen()->entries().empty());
  EXPECT_EQ(screen()->titleShown(), -1);
  click("Next");
  EXPECT_EQ(screen()->titleShown(), -1);
}

}  // namespace

namespace {

// The demo world's database: every entry is reached by its side and category with "Next",
// in every view. KOV_MENU_SHOTS=<folder> keeps a picture of each view of the first entry.
TEST_F(ReferenceScreenTest, EveryDemoEntryIsReachedInEachView) {
  ASSERT_TRUE(menuwriters::writeReferenceFiles(folder / "Ref"));
  const char* shots = std::getenv("KOV_MENU_SHOTS");
  ASSERT_TRUE(menu.createWindow(5, &main));
  const std::vector<ReferenceEntry> demo = menuwriters::demoReferenceEntries();
  ASSERT_EQ(screen()->entries().size(), demo.size());
  std::set<std::string> reached;
  // The numbers are rows of the category list under each button: three for Aircraft, two each for
  // the others.
  const std::pair<const char*, std::vector<int>> groups[] = {
      {"Aircraft", {0, 1, 2}}, {"Vehicles", {0, 1}}, {"Weapons", {0, 1}}};
  for (const char* side : {"Allies", "Enemy"})
    for (const auto& [group, rows] : groups) {
      click(side);
      click(group);
      for (int row : rows) {
        screen()->categoryList()->setSelection(row);
        // Next is expected to become disabled at the last match. The limit of 20 steps keeps a
        // failure from looping forever.
        for (int guard = 0; guard < 20; ++guard) {
          // A category without a match leaves the previous entry on screen, so the match is tested
          // before that title is counted for this group.
          if (screen()->titleShown() >= 0 && screen()->matches(screen()->titleShown())) reached.insert(shownTitle());
          if (disabled("Next")) break;
          click("Next");
        }
      }
    }
  // The set holds titles, so an entry met under both sides counts once.
  EXPECT_EQ(reached.size(), demo.size());
  EXPECT_TRUE(shell.notices.empty());
  int shot = 0;
  for (const char* view : {"Description", "Pictures", "Video", "3DView"}) {
    click(view);
    // The idle step runs before the back surface is copied, so that the picture can show the view
    // just chosen.
    menu.onIdle();
    if (shots)
      pf::writeBmp((std::filesystem::path(shots) / ("ref-" + std::to_string(shot++) + "-" + view + ".bmp")).string(),
                   pf::surfaceToBmp(*display.backSurface()));
  }
  EXPECT_NE(screen()->modelView(), nullptr);
}

}  // namespace
