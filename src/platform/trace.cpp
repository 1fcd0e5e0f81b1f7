/*
 * Passes trace text to a custom sink if one is set, otherwise to standard error if the environment
 * asks for it, with one mutex guarding the sink.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kov::platform {
namespace {
std::mutex sinkMutex;
std::function<void(std::string_view)> customSink;

bool environmentWantsTrace() {
  const char* v = std::getenv("KOV_TRACE");
  return v && std::strcmp(v, "1") == 0;
}
}  // namespace

bool traceEnabled() {
  // The environment is read once, on the first call; later changes to it have no effect.
  static const bool enabled = environmentWantsTrace();
  std::lock_guard lock(sinkMutex);
  return enabled || static_cast<bool>(customSink);
}

void traceMessage(std::string_view text) {
  static const bool enabled = environmentWantsTrace();
  std::lock_guard lock(sinkMutex);
  if (customSink) {
    // The sink runs with sinkMutex held, so it must not call back into the trace functions.
    customSink(text);
  } else if (enabled) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  }
}

void traceFormat(const char* format, ...) {
  if (!traceEnabled()) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  traceMessage(buffer);
}

void setTraceSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(sinkMutex);
  customSink = std::move(sink);
}

}  // namespace kov::platform
