/*
 * Measures memory size and processor speed through a replaceable pair of functions, and sorts a
 * test time into a speed class. The pair in use is one function-local static that starts as the
 * system's own; setMachineProbes overwrites it in place, so references from machineProbes see the
 * new pair.
 */
#include "terrain/engine/machine_probes.h"

#include <unistd.h>

#include <cmath>

#include "platform/time.h"

namespace {

std::uint64_t systemMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf reports failure as -1, which the unsigned product would turn into a huge size.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int systemSpeedTest() {
  const std::uint32_t start = kov::platform::timeGetTime();
  // The volatile sink keeps the compiler from dropping the timed loop.
  volatile double sink = 0;
  for (int loop = 0; loop < 2; ++loop) {
    double s = 100.0;
    for (int i = 0; i < 200000; ++i) s = std::sqrt(s) * 100.0;
    sink = sink + s;
  }
  return static_cast<int>(kov::platform::timeGetTime() - start);
}

MachineProbes& installedProbes() {
  static MachineProbes probes = systemMachineProbes();
  return probes;
}

}  // namespace

MachineProbes systemMachineProbes() { return {systemMemoryBytes, systemSpeedTest}; }

void setMachineProbes(const MachineProbes& probes) {
  MachineProbes system = systemMachineProbes();
  installedProbes() = {probes.physicalMemoryBytes ? probes.physicalMemoryBytes : system.physicalMemoryBytes,
                       probes.speedTestMilliseconds ? probes.speedTestMilliseconds : system.speedTestMilliseconds};
}

const MachineProbes& machineProbes() { return installedProbes(); }

int cpuSpeedClass(int elapsed) {
  if (elapsed > 140) return 200;
  if (elapsed > 110) return 233;
  if (elapsed > 90) return 266;
  if (elapsed > 80) return 300;
  return 350;
}

