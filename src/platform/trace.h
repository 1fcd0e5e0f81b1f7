// The diagnostic sink that every trace, log and assertion text of the program goes to.
// Silent by default; KOV_TRACE=1 in the environment prints it to standard error. Tests can
// capture it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kov::platform {

void traceMessage(std::string_view text);
// printf-style form for the many traces that format values.
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool traceEnabled();

// Replaces the sink (an empty function restores the default).
void setTraceSink(std::function<void(std::string_view)> sink);

}  // namespace kov::platform
