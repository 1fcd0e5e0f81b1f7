#include "kovdata/world_builder.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/file_io.h"
#include "platform/ini.h"

namespace fs = std::filesystem;

namespace kovdata {

namespace {

constexpr const char* kStampFolder = ".kovdata";
// The settings next to the program that the README tells the player to edit.
constexpr const char* kPlayerFiles[] = {"brix.ini", "KOV.ibx", "stream.ini"};

// The world being written and what its build has kept so far.
const WorldContext* g_world = nullptr;
BuildReport* g_report = nullptr;

// FNV-1a, 64 bits: a stamp only has to change when its inputs do.
struct Hash {
  std::uint64_t value = 1469598103934665603ull;
  void add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  void add(const std::string& s) {
    add(s.data(), s.size());
    add("\0", 1);
  }
  bool addFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) add(buffer, static_cast<std::size_t>(in.gcount()));
    return true;
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
  }
};

// Every file below a folder (its relative name and bytes) in name order, without the
// first-level entry `skip`.
void addTree(Hash& hash, const fs::path& folder, const std::string& skip) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(folder);
    if (!skip.empty() && *relative.begin() == skip) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    hash.add(f.generic_string());
    hash.addFile(folder / f);
  }
}

struct FileState {
  std::uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const FileState&) const = default;
};

// The world's files (without the stamps) with their sizes and times.
std::map<std::string, FileState> snapshot(const fs::path& world) {
  std::map<std::string, FileState> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(world, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(world);
    if (*relative.begin() == kStampFolder) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    files[relative.generic_string()] = {it->file_size(e), it->last_write_time(e)};
  }
  return files;
}

// A stamp file: the stamp, then one line "size name" per file the generator wrote.
bool stampIsCurrent(const fs::path& stampFile, const std::string& stamp, const fs::path& world) {
  std::ifstream in(stampFile);
  std::string line;
  if (!std::getline(in, line) || line != stamp) return false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::uintmax_t size = 0;
    std::string name;
    if (!(fields >> size) || !std::getline(fields >> std::ws, name)) return false;
    std::error_code ec;
    if (fs::file_size(world / name, ec) != size || ec) return false;
  }
  return true;
}

bool writeStamp(const fs::path& stampFile, const std::string& stamp, const std::map<std::string, FileState>& before,
                const std::map<std::string, FileState>& after) {
  std::ostringstream out;
  out << stamp << '\n';
  for (const auto& [name, state] : after) {
    auto old = before.find(name);
    if (old != before.end() && old->second == state) continue;  // not written by this generator
    if (isPlayerFile(name)) continue;                           // the player's, not the generator's
    out << state.size << ' ' << name << '\n';
  }
  return kov::platform::writeFileBytes(stampFile, out.str(), kov::platform::MakeFolders::Yes);
}

void removeTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

bool isPlayerFile(const fs::path& relative) {
  const std::string name = relative.generic_string();
  for (const char* file : kPlayerFiles)
    if (strcasecmp(name.c_str(), file) == 0) return true;
  return false;
}

bool keepPlayerFile(const WorldContext& world, const fs::path& target) {
  if (world.force) return false;
  std::error_code ec;
  const fs::path relative = target.lexically_relative(world.out);
  if (!isPlayerFile(relative) || !fs::exists(target, ec)) return false;
  if (g_report) g_report->kept.push_back(relative.generic_string());
  return true;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  if (g_world && keepPlayerFile(*g_world, path)) return true;
  return kov::platform::writeFileBytes(path, bytes, kov::platform::MakeFolders::Yes);
}

std::string fileStamp(const fs::path& file) {
  Hash hash;
  return hash.addFile(file) ? hash.hex() : std::string();
}

bool buildWorld(const BuildOptions& options, std::vector<Generator> list, BuildReport* report) {
  *report = BuildReport{};
  auto refuse = [&](const std::string& what) {
    report->error = what;
    return false;
  };
  // Checked before anything is written: a mistyped folder leaves no world behind.
  std::error_code ec;
  if (!fs::is_directory(options.content, ec))
    return refuse("content folder " + options.content.string() +
                  (fs::exists(options.content, ec) ? ": not a folder" : ": no such folder"));
  const fs::path target = options.out.lexically_normal();
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) return refuse(options.out.string() + ": not a folder");

  // A new world is built beside its place and moved there when complete.
  report->fresh = !fs::exists(target, ec);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  const std::string partialPrefix = target.filename().string() + ".kovdata-partial-";
  fs::create_directories(parent, ec);
  for (const auto& entry : fs::directory_iterator(parent, ec))
    if (entry.path().filename().string().rfind(partialPrefix, 0) == 0) removeTree(entry.path());  // an interrupted run's
  const fs::path work = report->fresh ? parent / (partialPrefix + std::to_string(::getpid())) : target;
  fs::create_directories(work, ec);
  if (ec) return refuse("cannot create " + work.string() + ": " + ec.message());

  WorldContext context{work, options.content, options.force};
  g_world = &context;
  g_report = report;
  auto fail = [&](const std::string& what) {
    g_world = nullptr;
    g_report = nullptr;
    if (report->fresh) {
      removeTree(work);
      report->error = what;
    } else {
      report->error = what + "; " + options.out.string() + " is incomplete until kovdata runs again";
    }
    return false;
  };

  // What the stamps depend on: the program and the sources. The content generator copies
  // the content folder; the others read content/sources/.
  Hash copied, sources;
  copied.add(options.programStamp);
  sources.add(options.programStamp);
  addTree(copied, options.content, "sources");
  addTree(sources, options.content / "sources", "");

  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.rank != b.rank ? a.rank < b.rank : std::strcmp(a.name, b.name) < 0;
  });
  for (const Generator& g : list) {
    Hash stampHash = std::strcmp(g.name, "content") == 0 ? copied : sources;
    stampHash.add(std::string(g.name));
    const std::string stamp = stampHash.hex();
    const fs::path stampFile = work / kStampFolder / (std::string(g.name) + ".stamp");
    if (!options.force && stampIsCurrent(stampFile, stamp, work)) continue;
    // Without its stamp a generator that fails here runs again next time.
    fs::remove(stampFile, ec);
    const auto before = snapshot(work);
    if (!g.run(context)) return fail("generator '" + std::string(g.name) + "' failed");
    if (!writeStamp(stampFile, stamp, before, snapshot(work))) return fail("cannot write " + stampFile.string());
    report->ran.push_back(g.name);
  }
  g_world = nullptr;
  g_report = nullptr;
  if (report->fresh) {
    fs::rename(work, target, ec);
    if (ec) return fail("cannot move the world into " + options.out.string() + ": " + ec.message());
  }
  // A kept settings file of the player that no longer reads as one is not repaired behind
  // the player's back, but it is named.
  for (const char* name : kPlayerFiles)
    if (!kov::platform::profileFileProblem((target / name).string()).empty()) report->damaged.push_back(name);
  return true;
}

}  // namespace kovdata
