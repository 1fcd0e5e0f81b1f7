// The demo menu over a headless display in a folder of the run's own, on a clock that moves
// only by the menu's sleeps; a bench opens the state it measures.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "menu/menu_wnd.h"
#include "menu/skin_wnd.h"
#include "menuwriters/menu_writers.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/display.h"
#include "platform/time.h"
#include "platform/window.h"

struct BenchFolder {
  explicit BenchFolder(const std::string& tag)
      : path(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))) {}
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
  std::filesystem::path path;
};

struct MenuBenchWindow {
  explicit MenuBenchWindow(const std::string& tag) : folder(tag) {
    namespace pf = kov::platform;
    pf::windowSystem().reset();
    pf::setTimeSource(&clock);
    menuwriters::writeMenuFiles(folder / "Menu");
    main.create("KOV", "KOVJets", pf::WS_POPUP | pf::WS_VISIBLE, {0, 0, 640, 480}, nullptr);
    display.init(&main);
    display.switchScreenMode(640, 480, 16, 0);
    menu.setDisplay(&display, (folder / "Menu").string());
  }
  ~MenuBenchWindow() {
    namespace pf = kov::platform;
    menu.destroy();
    setMenuDataRoot("");
    pf::setTimeSource(nullptr);
    pf::windowSystem().reset();
  }
  BenchFolder folder;
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::HeadlessDisplay headless;
  Direct2DMng display{1, &headless};
  kov::platform::Window main;
  CMenuWnd menu;
};
