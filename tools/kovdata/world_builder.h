// Builds or brings up to date a world folder from a list of generators.
//
// The settings files a player edits are written only while they are missing (force
// rewrites them). Every generator leaves a stamp in OUTDIR/.kovdata/: the hash of the
// program that holds it, of its name and of its sources, and the files it wrote; it runs
// again only when that hash changed or one of its files is gone. A world that does not
// exist yet is built in a sibling folder and renamed into place when it is complete, so a
// failed run leaves nothing half-written behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kovdata/generator.h"

namespace kovdata {

struct BuildOptions {
  std::filesystem::path out;
  std::filesystem::path content;
  bool force = false;
  // Stands for the generators' own code in every stamp (kovdata hashes its executable).
  std::string programStamp;
};

struct BuildReport {
  bool fresh = false;             // the world did not exist before
  std::vector<std::string> ran;   // generators that ran, in order
  std::vector<std::string> kept;  // the player's files left as they were
  std::vector<std::string> damaged;  // the player's settings files that do not read as settings
  std::string error;              // why the build failed
};

// Runs the generators (in rank, then name order) that are not up to date. False on failure,
// with the reason in report->error; a new world is then removed again.
bool buildWorld(const BuildOptions& options, std::vector<Generator> generators, BuildReport* report);

// The settings files a player edits, named relative to the world folder.
bool isPlayerFile(const std::filesystem::path& relative);

// A hash of a file's bytes (empty when it cannot be read).
std::string fileStamp(const std::filesystem::path& file);

}  // namespace kovdata
