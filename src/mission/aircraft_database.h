// Rewrites the aircraft data working files (the flight model's database and the per-type
// data files) from their stored forms at the start of every mission load.
#pragma once

#include <filesystem>
#include <string>

struct AircraftDataResult {
  bool ok = false;
  // The file that failed and why, when not ok.
  std::string file;
  std::string cause;
};

// Prepares the working files in folder. Every stored form is read before any working file
// is written, so a missing stored form leaves every working file as it was; each working
// file is then replaced whole (a temporary file renamed over it). A working file that
// exists in another letter case is the one rewritten.
AircraftDataResult prepareAircraftDatabase(const std::filesystem::path& folder);
// The same for the folder named by [Path] "AircraftDb_Path" of the main settings file
// (resolved like every data path); an empty setting fails without touching a file.
AircraftDataResult prepareAircraftDatabase();
