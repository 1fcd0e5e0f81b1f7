#include "cockpitview/cockpit_render.h"

#include <gtest/gtest.h>

#include "cockpit/mcockpit.h"

namespace {

TEST(CockpitRenderTest, TheWholeWindowIsTheViewAndNoCameraDisplayShows) {
  CockpitRender render(nullptr, 0);
  kov::platform::Rect view{1, 2, 3, 4};
  ASSERT_TRUE(render.getViewRect(view));
  EXPECT_EQ(view, (kov::platform::Rect{0, 0, 640, 480}));
  kov::platform::Rect mfd{1, 2, 3, 4};
  EXPECT_FALSE(render.getMfdRect(mfd));
  EXPECT_TRUE(mfd.empty());
}

TEST(CockpitRenderTest, KeepsItsSurfaceStateAndTypeAndFindsNothingUnderTheMouse) {
  CockpitRender render(nullptr, 1);
  EXPECT_EQ(render.cockpitDir(), "NULL");
  CockpitDisplayData state;
  CockpitMessageList messages;
  render.setCockpitDir("Cockpits");
  render.setCockpitState(&state);
  render.setMessageList(&messages);
  EXPECT_EQ(render.cockpitDir(), "Cockpits");
  EXPECT_EQ(render.cockpitState(), &state);
  EXPECT_EQ(render.messageList(), &messages);

  // Types 0..8 load; anything else is refused and keeps the type loaded before.
  EXPECT_TRUE(render.load(3, 0));
  EXPECT_TRUE(render.redraw);
  for (int bad : {-1, 9, 1000}) EXPECT_FALSE(render.load(bad, 0)) << bad;
  EXPECT_EQ(render.cockpitType(), 3);

  render.renderFrame(1000, 320, 240);
  EXPECT_EQ(render.frames(), 1);
  EXPECT_FALSE(render.redraw);
  EXPECT_FALSE(render.hitPanel(320, 400));
  EXPECT_FALSE(render.hitView(320, 100));
  EXPECT_EQ(render.hotspot(10, 10), -1);
  CockpitPoint target{5, 5};
  EXPECT_FALSE(render.mouseTarget(target));
  EXPECT_EQ(target.x, 0);
  EXPECT_EQ(target.y, 0);

  CockpitInfo info{4, 100, 100};
  EXPECT_TRUE(CockpitRender::getCockpitInfo(&info, 0));
  EXPECT_EQ(info.mfdCount, 0);
  EXPECT_FALSE(CockpitRender::getCockpitInfo(nullptr, 9));

  render.releaseResources();
  EXPECT_EQ(render.cockpitState(), nullptr);
  EXPECT_EQ(render.messageList(), nullptr);
}

}  // namespace
