// The launcher's own options of kovjets (--root, --headless, --frames, --capture, --input,
// --seed, --step-ms, --help)
// and the usage text; everything else on the command line is the program's own switches
// (host, join, mission), handed on as one command line.
#pragma once

#include <string>

struct LaunchOptions {
  std::string root;
  bool headless = false;
  long frames = -1;
  std::string capture;
  std::string inputScript;  // --input: a headless run takes its keys and joystick from it
  long seed = -1;           // --seed: the random numbers of every flight start from it
  long stepMs = 0;          // --step-ms: each idle pass moves the program's clock this far
  std::string commandLine;  // every argument that is not one of our options, blank-separated
};

enum class LaunchParse { Run, Help, Error };

// Reads "--opt value" and "--opt=value" alike; "-h" is "--help". On Error, *error says what
// was wrong.
LaunchParse parseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options, std::string* error);

// The full usage: every option, the program's switches and the exit codes.
std::string launchUsage();
