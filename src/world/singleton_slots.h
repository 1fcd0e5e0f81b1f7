// Creation and deletion of the simulation singletons: each lives in an owning pointer
// and is published in its program pointer while it exists; every step is traced so the
// fixed orders can be observed.
#pragma once

#include <memory>
#include <new>

#include "platform/trace.h"

// Null (and the program pointer null) when the object cannot be allocated; the caller
// goes on with the next one.
template <typename T>
T* createSingleton(std::unique_ptr<T>& owner, T*& programPointer, const char* context, const char* name) {
  kov::platform::traceFormat("%s - creating %s", context, name);
  owner.reset(new (std::nothrow) T());
  programPointer = owner.get();
  if (!owner) kov::platform::traceFormat("%s - could not create %s", context, name);
  return owner.get();
}

template <typename T>
void destroySingleton(std::unique_ptr<T>& owner, T*& programPointer, const char* context, const char* name) {
  if (!owner) return;
  kov::platform::traceFormat("%s - deleting %s", context, name);
  owner.reset();
  programPointer = nullptr;
}
