// Creation and deletion of the simulation singletons: each lives in an owning pointer
// and is published in its program pointer while it exists; every step is traced so the
// fixed orders can be observed.
#pragma once

#include <memory>

#include "platform/trace.h"

namespace kernel_singletons {

template <typename T>
T& create(std::unique_ptr<T>& owner, T*& programPointer, const char* context, const char* name) {
  kov::platform::traceFormat("%s - creating %s", context, name);
  owner = std::make_unique<T>();
  programPointer = owner.get();
  return *owner;
}

template <typename T>
void destroy(std::unique_ptr<T>& owner, T*& programPointer, const char* context, const char* name) {
  if (!owner) return;
  kov::platform::traceFormat("%s - deleting %s", context, name);
  owner.reset();
  programPointer = nullptr;
}

}  // namespace kernel_singletons
