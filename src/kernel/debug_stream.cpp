/*
 * Each stream is built on first call and then shared.
 */
#include "kernel/debug_stream.h"

DebugStream& debugStream() {
  static DebugStream stream;
  return stream;
}

DebugStream& errorStream() {
  static DebugStream stream;
  return stream;
}
