/*
 * Reports a failed condition on standard error, flushing it before abort ends the process without
 * unwinding.
 */
#include "platform/kov_assert.h"

#include <cstdio>
#include <cstdlib>

namespace kov::platform {

void assertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "KOV_ASSERT failed: %s at %s:%d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kov::platform
