// The menu window over a 640 x 480 headless display in a test's own folder, with the demo
// menu tree (written once by the build, KOV_MENU_TREE) copied into that folder and an empty
// pilot roster there; Shell answers the menu's calls of the shell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "menu/skin_wnd.h"
#include "menuwriters/menu_writers.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/window.h"
#include "test_folder.h"

inline std::filesystem::path demoMenuTree() { return KOV_MENU_TREE; }

// A shell that records the missions loaded, the boxes and notices shown, and plays a session
// of a given size and role.
class RecordingMenuShell final : public MenuShell {
 public:
  int postGameEvent(int code, std::int32_t a, std::int32_t) override {
    if (code == GEV_LOADMISSION) loaded.push_back(a);
    return 1;
  }
  bool loadAircraft() override { return true; }
  void startFlight() override {}
  bool bindPlayerAircraft() override { return true; }
  bool networked() const override { return isNetworked; }
  bool hosting() const override { return isHost; }
  int sessionPlayers() const override { return players; }
  bool showBox(int boxId, int, kov::platform::WindowHandle, unsigned, kov::platform::WPARAM) override {
    boxes.push_back(boxId);
    return true;
  }
  void showNotice(const std::string& caption, const std::string& text) override {
    notices.push_back(caption + "|" + text);
  }
  std::vector<int> loaded, boxes;
  std::vector<std::string> notices;
  bool isNetworked = false, isHost = true;
  int players = 1;
};

template <class Shell>
class MenuWindowFixture : public ::testing::Test {
 protected:
  explicit MenuWindowFixture(const char* folderName) : folder(folderName) {}

  void SetUp() override {
    namespace pf = kov::platform;
    pf::windowSystem().reset();
    pf::setTimeSource(&clock);
    pf::PathService::instance().setRoot(folder.path());
    std::filesystem::copy(demoMenuTree() / "Menu", folder / "Menu", std::filesystem::copy_options::recursive);
    ASSERT_TRUE(main.create("KOV", "KOVJets", pf::WS_POPUP | pf::WS_VISIBLE, {0, 0, 640, 480}, nullptr));
    ASSERT_EQ(display.init(&main), 1);
    ASSERT_EQ(display.switchScreenMode(640, 480, 16, 0), 1);
    gameSettings() = CGameSettings{};
    pilotRecords().setFolder(folder / "Pilots");
    pilotRecords().clear();
    UpLink<MenuShell>::install(&shell);
    menu.setDisplay(&display, (folder / "Menu").string());
  }
  void TearDown() override {
    namespace pf = kov::platform;
    menu.destroy();
    UpLink<MenuShell>::remove(&shell);
    pilotRecords().setFolder(std::filesystem::path());
    pilotRecords().clear();
    setMenuDataRoot("");
    pf::PathService::instance().setRoot(".");
    pf::setTimeSource(nullptr);
    pf::windowSystem().reset();
  }

  // A palette button pressed and released at its middle, as the player clicks it.
  void click(const std::string& name) {
    namespace pf = kov::platform;
    const MenuButton* b = menu.button(name);
    ASSERT_NE(b, nullptr) << name;
    const pf::LPARAM at = pf::makeLParam((b->left + b->right) / 2, (b->top + b->bottom) / 2);
    menu.sendMessage(pf::WM_MOUSEMOVE, 0, at);
    menu.sendMessage(pf::WM_LBUTTONDOWN, 1, at);
    menu.sendMessage(pf::WM_LBUTTONUP, 0, at);
  }
  bool disabled(const std::string& name) {
    const MenuButton* b = menu.button(name);
    EXPECT_NE(b, nullptr) << name;
    return b && b->disabled;
  }

  TestFolder folder;
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::HeadlessDisplay headless;
  Direct2DMng display{1, &headless};
  kov::platform::Window main;
  Shell shell;
  CMenuWnd menu;
};
