// KOV_ASSERT(condition): a programmer error stops the program. In a debug or sanitizer
// build a false condition prints itself, the file and the line to standard error and
// aborts; in a release build (NDEBUG) the condition is not evaluated. Input from outside
// (files, the network, the player) is never checked with it: that stays a return value.
#pragma once

namespace kov::platform {

// Prints "KOV_ASSERT failed: <condition> at <file>:<line>" to standard error and aborts.
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);

}  // namespace kov::platform

#ifdef NDEBUG
// sizeof keeps the condition compiled (names stay used) without evaluating it.
#define KOV_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define KOV_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::kov::platform::assertionFailed(#condition, __FILE__, __LINE__))
#endif
