// The demo-world generators of kovdata. Each generator is a function in its own source
// file that registers itself with KOVDATA_GENERATOR; kovdata runs them in order of their
// rank (then name) into one output folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovdata {

struct WorldContext {
  std::filesystem::path out;      // the world folder being written
  std::filesystem::path content;  // the committed text sources (content/)
  bool force = false;             // --force: the player's own settings files are rewritten too
};

using GeneratorFunction = bool (*)(const WorldContext&);

struct Generator {
  const char* name;
  int rank;
  GeneratorFunction run;
};

std::vector<Generator>& generators();

struct GeneratorRegistration {
  GeneratorRegistration(const char* name, int rank, GeneratorFunction run) { generators().push_back({name, rank, run}); }
};

// Writes a whole file, making its folder; false on failure. A settings file of the player
// that exists already is kept as it is (unless forced).
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// True when target is a settings file of the player (brix.ini, KOV.ibx, stream.ini) that
// exists and is not to be forced: the generator leaves it alone.
bool keepPlayerFile(const WorldContext& world, const std::filesystem::path& target);

}  // namespace kovdata

#define KOVDATA_GENERATOR(name, rank, function) \
  static ::kovdata::GeneratorRegistration _kovdataRegistration##function(name, rank, function)
