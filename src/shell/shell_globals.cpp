/*
 * Defines global pointers of the shell, null at start, and gives access to two text tables and the
 * paths, each built on first call.
 */
#include "shell/shell_globals.h"

#include "shell/text_table.h"

CMainWindow* mainWindowPtr = nullptr;
Direct2DMng* direct2DMngPtr = nullptr;
CMenuWnd* menuWndPtr = nullptr;
CDirectInput* inputMngrPtr = nullptr;
CFlightWnd* renderWndPtr = nullptr;
BrixAPI* trnMngrPtr = nullptr;

TextTable& messageTable() {
  static TextTable table(57, 300);
  return table;
}

TextTable& keyNameTable() {
  static TextTable table(117, 100);
  return table;
}

ShellPaths& shellPaths() {
  static ShellPaths paths;
  return paths;
}
