// The display list: level of detail by screen size, occluders, the clip at 2046 roots,
// shadows, sorting far to near, forced large models, the depth clamp near the camera, and
// hierarchies of sub-part records up to six levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "objects/layer/objects_layer.h"
#include "objects/objects_layer_fixture.h"

namespace {


// A hardware layer looking north from the origin, with a 10 m wide box model and its variants.
struct ListRig {
  ObjectsLayerRig rig{{}, 640, 480};
  ModelRecord* box = nullptr;

  explicit ListRig(int levelOfDetail = 3, int shadows = 0) {
    // The three files share one base name. Loading box_h.x also finds the _m and _l files, which
    // become the mediumModel and lowModel of the returned record, so they must be written before
    // LoadObject runs. The differing colours tell them apart in a picture.
    rig.write("test\\box_h.x", boxModel(10, 2, 4));
    rig.write("test\\box_m.x", boxModel(10, 2, 4, 0.2f, 0.8f, 0.2f));
    rig.write("test\\box_l.x", boxModel(10, 2, 4, 0.2f, 0.2f, 0.8f));
    rig.write("test\\UL_huge.x", boxModel(1200, 10, 10));
    rig.write("test\\huge.x", boxModel(1200, 10, 10));
    box = rig.layer.LoadObject("test\\", "box_h.x", "", 0, 0, 1.0f, 0, 1);
    ObjectsLayerSettings s;
    s.setWord(ObjectsLayerSettings::kLevelOfDetail, levelOfDetail);
    s.setWord(ObjectsLayerSettings::kShadows, shadows);
    s.setWord(ObjectsLayerSettings::kDepthTest, 1);
    rig.layer.ApplyRenderSettings(s);
    rig.layer.SetViewport({0, 0, 640, 480});
    // The camera stands 10 m up with all angles zero and looks along +y, so a record's y is its
    // depth and a negative y lies behind the viewer.
    rig.layer.SetCamera(0, 0, 10, 0, 0, 0);
  }
  DisplayRecord record(void* model, float x, float y, float z) const {
    DisplayRecord r;
    r.kind = BX_GO_POLYGON;
    r.handle = model;
    r.x = x, r.y = y, r.z = z;
    // Only records with root set enter the root list; tests clear it to make a hidden record or a
    // sub-part.
    r.root = 1;
    return r;
  }
  DisplayList& list() { return *rig.layer.displayList(); }
};

TEST(DisplayList, LevelOfDetailFollowsTheScreenSize) {
  ListRig r(3);
  ASSERT_NE(r.box, nullptr);
  // The screen size is trunc(600 x 0.7 x 10 / depth): 24, 39 and 40 pixels at level 3 (25, 40).
  struct Case {
    // The half pixel keeps each case off a whole number, so float rounding can't move it over a
    // threshold: 39.5 truncates to 39 and stays medium, while 40.5 truncates to 40 and gets the
    // main model.
    float pixels;
    ModelRecord* expected;
    // A reduced model has its child count set to -1 while it is in the list; the main model keeps
    // the 1 given below.
    int children;
  } cases[] = {{24.5f, r.box->lowModel, -1}, {39.5f, r.box->mediumModel, -1}, {40.5f, r.box, 1}};
  for (const Case& c : cases) {
    // Solves the size formula for depth: 600 x 0.7 x 10 is 4200, so 24.5 pixels needs about 171 m
    // and 40.5 about 104 m.
    DisplayRecord rec = r.record(r.box, 0, 4200.0f / c.pixels, 10);
    rec.children = 1;
    // A record with children needs a valid id, or the build complains about it.
    rec.uniqueID = 5;
    ASSERT_EQ(r.rig.layer.BuildDisplayList(1, &rec, 0, nullptr, 0, 0, 0), 1) << c.pixels;
    // The build writes the chosen model into the caller's own record, and it stays there until
    // DrawObjects restores it. A record built but not drawn still holds the reduced model.
    EXPECT_EQ(rec.handle, c.expected) << c.pixels;
    EXPECT_EQ(rec.children, c.children) << c.pixels;
    r.rig.layer.DrawObjects(0, 0);
    EXPECT_EQ(rec.handle, r.box) << "drawing gives the record its main model back";
    EXPECT_EQ(rec.children, 1);
  }
  ListRig level0(0);
  // At about 28 m the box covers 149 pixels, far above the 40 that earn the main model at level 3,
  // yet level 0 still picks the low one.
  DisplayRecord rec = level0.record(level0.box, 0, 4200.0f / 149.5f, 10);
  level0.rig.layer.BuildDisplayList(1, &rec, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(rec.handle, level0.box->lowModel);
}

TEST(DisplayList, SortsFarToNearClipsAtTheLimitAndSkipsCorruptRecords) {
  ListRig r;
  r.rig.captureTrace();
  std::vector<DisplayRecord> records;
  // 37 and 40 have no common factor, so the 40 depths are all different, from 50 to 830 m in steps
  // of 20, and arrive out of order.
  for (int i = 0; i < 40; ++i) records.push_back(r.record(r.box, float(i % 7) - 3, 50.0f + float((i * 37) % 40) * 20, 10));
  // The handle points to the vector object, which is not a model, so the build must recognise a
  // bad handle and go on with the next record.
  DisplayRecord bad = r.record(&records, 0, 100, 10);
  records.push_back(bad);
  DisplayRecord hidden = r.record(r.box, 0, 100, 10);
  hidden.root = 0;
  records.push_back(hidden);
  // 42 records go in; the corrupt one and the one without root are left out of the count.
  EXPECT_EQ(r.rig.layer.BuildDisplayList(int(records.size()), records.data(), 0, nullptr, 0, 0, 0), 40);
  EXPECT_TRUE(r.rig.traced("BX_GO_POLYGON Root object corrupt"));
  for (int i = 1; i < r.list().sortedCount(); ++i) EXPECT_GE(r.list().sorted(i - 1).key, r.list().sorted(i).key);
  EXPECT_EQ(records.back().visible, 0);

  // 2100 roots exceed the limit of 2046; the surplus is dropped with a trace message and the build
  // still returns the number kept.
  std::vector<DisplayRecord> many(2100, r.record(r.box, 0, 200, 10));
  r.rig.trace.clear();
  EXPECT_EQ(r.rig.layer.BuildDisplayList(int(many.size()), many.data(), 0, nullptr, 0, 0, 0), kMaxRootEntries);
  EXPECT_TRUE(r.rig.traced("Root display list clipped"));

  // A record at the camera itself: the depth clamp keeps the screen size finite.
  DisplayRecord onCamera = r.record(r.box, 0, 0, 10);
  EXPECT_EQ(r.rig.layer.BuildDisplayList(1, &onCamera, 0, nullptr, 0, 0, 1), 1);
  EXPECT_EQ(onCamera.visible, 1);
}

TEST(DisplayList, ForcedLargeModelsSortBehindEverythingAndOccludersAreCollected) {
  ListRig r;
  ModelRecord* unlit = r.rig.layer.LoadObject("test\\", "UL_huge.x", "", 0, 0, 1.0f, 0, 1);
  ModelRecord* large = r.rig.layer.LoadObject("test\\", "huge.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(unlit, nullptr);
  ASSERT_NE(large, nullptr);
  // The tests below identify entries by their address in this vector, so it must not grow or be
  // copied once the list is built.
  std::vector<DisplayRecord> records = {r.record(unlit, 0, -5000, 10), r.record(large, 0, -5000, 10),
                                        r.record(r.box, 0, 300, 10), r.record(r.box, 0, -300, 10),
                                        r.record(unlit, 0, 3000, 10)};
  // Setting visible before the build forces a large model into the list even behind the camera.
  // The box at -300 is not forced and is dropped, which leaves 4 of the 5 records.
  records[0].visible = records[1].visible = 1;  // forced
  ASSERT_EQ(r.rig.layer.BuildDisplayList(int(records.size()), records.data(), 0, nullptr, 0, 0, 1), 4);
  // Forced models get fixed keys instead of their depth of 5000 m: 60000 for the unlit one and
  // 59000 for the other, so they sort ahead of ordinary records and are drawn first.
  EXPECT_FLOAT_EQ(r.list().sorted(0).key, 60000.0f);
  EXPECT_EQ(r.list().sorted(0).record, &records[0]);
  EXPECT_FLOAT_EQ(r.list().sorted(1).key, 59000.0f);
  EXPECT_EQ(records[3].visible, 0);
  // Occluders: the box in view; the forced large model; not the unlit model larger than 1000 m.
  int count = 0;
  Occluder* occluders = r.rig.layer.GetOccluderList(&count);
  ASSERT_EQ(count, 2);
  bool boxFound = false;
  for (int i = 0; i < count; ++i) {
    EXPECT_NE(occluders[i].entry, &records[0]);
    EXPECT_NE(occluders[i].entry, &records[4]);
    if (occluders[i].entry == &records[2]) {
      boxFound = true;
      EXPECT_EQ(occluders[i].state, 1);
      EXPECT_FLOAT_EQ(occluders[i].y, 300);
      // The box stands at x = 0, so its screen rectangle straddles the middle column of the 640
      // pixel view.
      EXPECT_LT(occluders[i].left, 320);
      EXPECT_GT(occluders[i].right, 320);
      EXPECT_EQ(occluders[i].bottom, records[2].screenY + 2);
    }
  }
  EXPECT_TRUE(boxFound);
  // The terrain hides the box: drawing marks it invisible.
  for (int i = 0; i < count; ++i)
    if (occluders[i].entry == &records[2]) occluders[i].state = 0;
  r.rig.layer.DrawObjects(0, 0);
  EXPECT_EQ(records[2].visible, 0);
  // Without collection, no occluders; never more than 300.
  r.rig.layer.BuildDisplayList(int(records.size()), records.data(), 0, nullptr, 0, 0, 0);
  r.rig.layer.GetOccluderList(&count);
  EXPECT_EQ(count, 0);
  std::vector<DisplayRecord> crowd(400, r.record(r.box, 0, 400, 10));
  r.rig.layer.BuildDisplayList(int(crowd.size()), crowd.data(), 0, nullptr, 0, 0, 1);
  r.rig.layer.GetOccluderList(&count);
  // All 400 boxes qualify, so the count stops at the cap.
  EXPECT_EQ(count, kMaxOccluders);
}

TEST(DisplayList, ShadowsFollowTheLightAndNeedAValidUniqueId) {
  ListRig r(3, 1);
  r.rig.captureTrace();
  ModelRecord* tank = r.rig.layer.LoadFrameObject("Vehicles\\Tank\\", "Tank_h.xfr", "", 0, nullptr, 1.0f);
  ASSERT_NE(tank, nullptr);
  ASSERT_NE(tank->shadow, nullptr);
  // The light falls towards +x and down. Its length is sqrt(1.25), which gives a unit vector of
  // about (0.447, 0, -0.894), so a tank 10 m above the ground casts its shadow 5 m along x.
  r.rig.layer.SetLightVector(0.5f, 0, -1, 1, 1, 1, 0.5f);
  DisplayRecord rec = r.record(tank, 0, 60, 10);
  rec.uniqueID = 12;
  rec.heading = 0.5f;
  // The tank and its shadow are separate entries. The shadow's record belongs to the list's extra
  // records, not to the caller's array.
  ASSERT_EQ(r.rig.layer.BuildDisplayList(1, &rec, 0, nullptr, 0, 0, 0), 2);
  EXPECT_EQ(r.list().extraCount(), 1);
  const DisplayRecord* shadow = nullptr;
  for (int i = 0; i < 2; ++i)
    if (r.list().sorted(i).record != &rec) shadow = r.list().sorted(i).record;
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->handle, tank->shadow);
  EXPECT_EQ(shadow->uniqueID, 12 + kShadowIdOffset);
  EXPECT_FLOAT_EQ(shadow->z, 0);
  // Moved along the light by the height over the ground.
  EXPECT_NEAR(shadow->x, 0 - 0.5f / std::sqrt(1.25f) * 10 / (-1 / std::sqrt(1.25f)), 1e-3f);
  EXPECT_FLOAT_EQ(shadow->upZ, 1);
  EXPECT_NEAR(shadow->pitch, std::sin(0.5f), 1e-5f) << "the shadow faces the heading";
  // The light below the horizon makes none; nor does a parent without a valid id.
  r.rig.layer.SetLightVector(0.5f, 0, 0.3f, 1, 1, 1, 0.5f);
  EXPECT_EQ(r.rig.layer.BuildDisplayList(1, &rec, 0, nullptr, 0, 0, 0), 1);
  // The light is put back below the horizontal so that the bad id alone can be the reason for the
  // missing shadow. The tank itself is still listed, hence a count of 1.
  r.rig.layer.SetLightVector(0.5f, 0, -1, 1, 1, 1, 0.5f);
  rec.children = 1;
  rec.uniqueID = 0;
  EXPECT_EQ(r.rig.layer.BuildDisplayList(1, &rec, 0, nullptr, 0, 0, 0), 1);
  EXPECT_TRUE(r.rig.traced("uniqueID must be 1 to 32767"));
}

TEST(DisplayList, SubPartRecordsHangUnderTheirParentsUpToSixLevels) {
  ListRig r;
  r.rig.captureTrace();
  std::vector<DisplayRecord> roots = {r.record(r.box, 0, 80, 10), r.record(r.box, 12, 80, 10)};
  roots[0].uniqueID = 1;
  roots[0].children = 1;
  roots[1].uniqueID = 2;
  // A chain of seven sub-parts under the first root; the second root has none.
  std::vector<DisplayRecord> chain;
  for (int i = 0; i < 7; ++i) {
    DisplayRecord c = r.record(r.box, 0, 0, 2);
    c.root = 0;
    c.uniqueID = 100 + i;
    // Each part names the one before it: 100 hangs under root 1, 101 under 100, and so on to 106
    // under 105, which sits at level 7.
    c.parentUniqueID = i == 0 ? 1 : 100 + i - 1;
    c.children = i < 6 ? 1 : 0;
    chain.push_back(c);
  }
  // The return value counts roots only; sub-parts are counted by childCount.
  ASSERT_EQ(r.rig.layer.BuildDisplayList(2, roots.data(), int(chain.size()), chain.data(), 0, 0, 0), 2);
  ASSERT_EQ(r.list().childCount(), 7) << "the children are the sub-part records alone";
  // The device's triangle counter keeps running, so the draw is measured as a difference.
  const auto before = deviceState().device->trianglesDrawn();
  r.rig.layer.DrawObjects(0, 0);
  const auto drawn = deviceState().device->trianglesDrawn() - before;
  EXPECT_TRUE(r.rig.traced("Can't draw hierarchy beyond level 6"));
  // Drawing clears visible on a sub-part, so a 1 left after DrawObjects marks a part that was
  // never reached.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.list().child(i).visible, 0) << "level " << i + 1 << " drawn";
  EXPECT_EQ(r.list().child(6).visible, 1) << "the seventh level stays undrawn";
  // Two roots and six sub-parts of twelve triangles each; nothing drawn for the second root.
  EXPECT_LE(drawn, 8u * 12u);
  EXPECT_GT(drawn, 2u * 12u);
  // A corrupt child handle is skipped.
  chain[3].handle = &roots;
  r.rig.trace.clear();
  r.rig.layer.BuildDisplayList(2, roots.data(), int(chain.size()), chain.data(), 0, 0, 0);
  // Only the corrupt record itself leaves the list; the three parts below it are still counted, so
  // 7 becomes 6.
  EXPECT_EQ(r.list().childCount(), 6);
  EXPECT_TRUE(r.rig.traced("BX_GO_POLYGON Child object corrupt"));
}

TEST(DisplayList, QuicksortOrdersAnyKeysLargestFirst) {
  std::vector<SortEntry> entries;
  unsigned seed = 1;
  for (int i = 0; i < 2047; ++i) {
    // A fixed seed and unsigned wraparound give the same sequence on each run. With 2047 entries
    // and only 500 possible keys, many keys must repeat.
    seed = seed * 1103515245u + 12345u;
    entries.push_back({float(seed % 500), nullptr});
  }
  sortFarToNear(entries.data(), int(entries.size()));
  // The comparison is strict, so equal neighbours count as ordered and their relative order is
  // left open.
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; }));
  // With all keys equal, partitioning has nothing to separate; the sort must still finish and stay
  // inside the array.
  std::vector<SortEntry> same(100, SortEntry{3.0f, nullptr});
  sortFarToNear(same.data(), 100);
  EXPECT_EQ(same[99].key, 3.0f);
}

}  // namespace
