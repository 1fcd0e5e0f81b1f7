/*
 * Builds one-line notices and hands each distinct line once to the sink or, without one, to
 * standard error. File problems take the same route after displayPath has shortened the name
 * against the PathService root. One mutex guards the shared state and stays held while the sink
 * runs, so a sink must not call userNotice, setProgramName or setNoticeSink.
 */
#include "platform/notice.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/paths.h"

namespace kov::platform {

namespace {

struct NoticeState {
  std::mutex mutex;
  std::string program = "kovjets";
  std::function<void(std::string_view)> sink;
  std::set<std::string, std::less<>> printed;
};

NoticeState& state() {
  static NoticeState s;
  return s;
}

}  // namespace

void setProgramName(std::string_view name) {
  std::lock_guard lock(state().mutex);
  state().program = std::string(name);
}

const std::string& programName() { return state().program; }

void userNotice(std::string_view text) {
  NoticeState& s = state();
  std::lock_guard lock(s.mutex);
  std::string line = s.program + ": " + std::string(text);
  // Dropping one trailing newline before the duplicate check makes "x" and "x\n" the same line.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!s.printed.insert(line).second) return;
  if (s.sink) {
    s.sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

std::string displayPath(const std::string& nativeFile) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::path(nativeFile).lexically_normal();
  const fs::path root = fs::absolute(PathService::instance().root(), ec).lexically_normal();
  const fs::path absoluteFile = fs::absolute(file, ec).lexically_normal();
  if (!ec) {
    const fs::path relative = absoluteFile.lexically_relative(root);
    // With root /data, /data/a/b.bmp gives a/b.bmp; /other/b.bmp gives ../other/b.bmp, so the
    // normalized input is returned instead.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return file.generic_string();
}

void reportFileProblem(const std::string& nativeFile, std::string_view reason) {
  userNotice(displayPath(nativeFile) + ": " + std::string(reason));
}

std::string systemReason(int errorNumber) { return std::strerror(errorNumber); }

void setNoticeSink(std::function<void(std::string_view)> sink) {
  NoticeState& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
  s.printed.clear();
}

}  // namespace kov::platform
