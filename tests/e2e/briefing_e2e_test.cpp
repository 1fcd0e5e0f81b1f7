// A mission flown from the menus: picked from its list, briefed on the map with a link of
// each kind opened, on to arming and back, flown with Fly; Esc opens the in-flight map over
// the running flight and Back returns to it. The map's pictures at zoom 1 and 32, with the
// layers on and off and the windows open, are kept beside the other frames.
#include <string>

#include "e2e/flight_fixture.h"
#include "menu/briefing_frames.h"
#include "menu/briefing_map.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/skin_wnd.h"
#include "platform/bmp.h"
#include "shell/flight_wnd.h"
#include "shell/shell_globals.h"

namespace {

namespace pf = kov::platform;

// What the menu shows after two passes (the screen composes in the first, the menu draws it
// in the second): its own picture with the screen and the open windows painted over it.
void keepMenuFrame(const std::string& name) {
  if (!menuWndPtr) return;
  menuWndPtr->onIdle();
  menuWndPtr->onIdle();
  const Picture& chrome = menuWndPtr->frame();
  if (!chrome) return;
  Picture shot = copyPicture(chrome);
  paintWindowTree(*shot, *menuWndPtr);
  std::filesystem::create_directories(KOV_FRAMES_DIR);
  pf::writeBmp(std::string(KOV_FRAMES_DIR) + "/e2e_briefing_" + name + ".bmp", pf::surfaceToBmp(*shot));
}

class BriefingFlightTest : public e2e::FlightWorldTest {};

TEST_F(BriefingFlightTest, AMissionIsBriefedArmedFlownAndMappedInFlight) {
  drawEvery = 1;
  enum Step { kList, kPick, kBrief, kArm, kFly, kFlying, kMap, kBack, kDone } step = kList;
  bool linksOpened = false, targetOpened = false, flightChosen = false, flew = false, mapped = false, back = false;
  long flyingPasses = 0;
  fly("", 900, 5, [&](const e2e::FlightSample& s) {
    CMenuWnd* menu = menuWndPtr;
    const bool open = menu && menu->isOpen();
    auto* map = open ? dynamic_cast<CBriefingMapScreen*>(menu->screen()) : nullptr;
    switch (step) {
      case kList:
        if (open && menu->getState() == 0) {
          menu->create(17);
          step = kPick;
        }
        return;
      case kPick:
        if (open && menu->getState() == 17) {
          const CMenuPalette* left = menu->palette(CMenuWnd::kLeft);
          if (left && !left->buttons.empty()) clickMenuButton(left->buttons[0].name);
          step = kBrief;
        }
        return;
      case kBrief: {
        if (!map || map->inFlight()) return;
        if (!map->frames().briefingOpen()) map->toggleBriefing();
        const std::pair<int, const char*> links[] = {{0, "\\Briefing\\Alder.rtf"},
                                                     {1, "\\Avi\\intro.avi"},
                                                     {3, "\\Briefing\\Convoy.bmp"},
                                                     {2, "\\Briefing\\Viper.x"},
                                                     {5, "\\Briefing\\Player1.tgt"}};
        for (const auto& [kind, file] : links) {
          map->sendMessage(CBriefingMapScreen::kLinkMessage, static_cast<pf::WPARAM>(kind),
                           reinterpret_cast<pf::LPARAM>(file));
          if (kind == 2 && map->frames().objectives()) keepMenuFrame("objectives");
        }
        CBriefingFrames& f = map->frames();
        linksOpened = f.briefing() && f.text() && f.video() && f.picture();
        targetOpened = f.target() != nullptr;
        keepMenuFrame("windows");
        f.closeAll();
        CGameSettings& settings = gameSettings();
        for (const float zoom : {1.0f, 32.0f})
          for (const bool layers : {true, false}) {
            settings.mapZoom = zoom;
            settings.mapLayerFlags.fill(layers ? 1 : 0);
            map->toggleLayer(briefing::kText);  // the cache is drawn again
            map->toggleLayer(briefing::kText);
            keepMenuFrame(std::string(zoom > 1.0f ? "zoom32" : "zoom1") + (layers ? "_layers" : "_bare"));
          }
        settings.mapZoom = 1.0f;
        settings.mapLayerFlags.fill(1);
        // The player's flight is on the map and may be flown.
        flightChosen = menu->button("Alpha") && !menu->button("Alpha")->disabled && settings.selectedFlight == 1;
        clickMenuButton("Arm");
        step = kArm;
        return;
      }
      case kArm:
        if (open && menu->getState() == 31) {
          menu->create(30);
          step = kFly;
        }
        return;
      case kFly:
        if (map && !map->inFlight()) {
          map->fly();
          step = kFlying;
        }
        return;
      case kFlying:
        if (open || !s.player) return;
        flew = true;
        if (++flyingPasses == 50 && renderWndPtr) {
          renderWndPtr->OnGameEvent(122);
          step = kMap;
        }
        return;
      case kMap:
        if (!map || !map->inFlight()) return;
        mapped = true;
        map->compose();
        keepMenuFrame("in_flight");
        menu->sendMessage(CMenuWnd::kGameEventMessage, 122);
        step = kBack;
        return;
      case kBack:
        if (!open && s.player) {
          back = true;
          step = kDone;
        }
        return;
      case kDone: return;
    }
  }, 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(linksOpened);
  EXPECT_TRUE(targetOpened);
  EXPECT_TRUE(flightChosen);
  EXPECT_TRUE(flew);
  EXPECT_TRUE(mapped);
  EXPECT_TRUE(back);
  EXPECT_EQ(step, kDone);
}

}  // namespace
