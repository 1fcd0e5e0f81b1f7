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

// Writes a whole file, making its folder; false on failure.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kovdata

#define KOVDATA_GENERATOR(name, rank, function) \
  static ::kovdata::GeneratorRegistration _kovdataRegistration##function(name, rank, function)
