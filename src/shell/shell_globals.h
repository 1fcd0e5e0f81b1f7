// The program-wide pointers of the shell: the main window creates the singletons and
// fills these; the destructor clears them. Users test a pointer before use.
#pragma once

#include <string>

class CMainWindow;
class Direct2DMng;
class CMenuWnd;
class CDirectInput;
class SoundUnit;
class CFlightWnd;
class BrixAPI;
class TextTable;

extern CMainWindow* mainWindowPtr;
extern Direct2DMng* direct2DMngPtr;
extern CMenuWnd* menuWndPtr;
extern CDirectInput* inputMngrPtr;
extern SoundUnit* soundMngrPtr;
extern CFlightWnd* renderWndPtr;
extern BrixAPI* trnMngrPtr;

// The message table (57 lines of at most 300 characters) and the key-name table (117 lines
// of at most 100 characters).
TextTable& messageTable();
TextTable& keyNameTable();

// Where the application found its files (filled by CKOVApp::InitInstance).
struct ShellPaths {
  std::string brixIni;      // full path of brix.ini in the root folder
  std::string kovIbx;       // full path of KOV.ibx
  std::string resourceRoot; // brix.ini [Resource] Resource
  std::string menuRoot;     // brix.ini [MENU] DataPath
  std::string briefingRoot; // brix.ini [MENU] BriefingPath
  std::string objectsDir;   // brix.ini [RENDER] 3DObjectsDir
  char secondDrive = 'D';   // the drive whose \Resource holds the movies
  bool playMovies = false;  // empty command line: the start-up movies play
  bool runCredits = false;  // empty command line: the credits run at the end
};
ShellPaths& shellPaths();
