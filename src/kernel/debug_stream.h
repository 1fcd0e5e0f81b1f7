// The diagnostic output streams: every output operation returns the stream and writes
// nothing.
#pragma once

class DebugStream {
 public:
  template <typename T>
  DebugStream& operator<<(const T&) {
    return *this;
  }
  DebugStream& operator<<(DebugStream& (*manipulator)(DebugStream&)) { return manipulator(*this); }
};

DebugStream& debugStream();
DebugStream& errorStream();
