// Writes the demo menu tree the menu tests copy: kov_menu_tree FOLDER writes FOLDER/Menu.
// The build runs it once, so no test process spends its time drawing the tree's pictures.
#include <cstdio>
#include <filesystem>

#include "menuwriters/menu_writers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kov_menu_tree FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::remove_all(folder / "Menu", ec);
  if (!menuwriters::writeMenuFiles(folder / "Menu")) {
    std::fprintf(stderr, "kov_menu_tree: %s: the menu tree could not be written\n", folder.string().c_str());
    return 1;
  }
  return 0;
}
