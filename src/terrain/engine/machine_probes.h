// The two machine probes that choose the terrain detail tables: the physical memory size and
// the processor speed test. Both read through a replaceable source so that tests can pin
// each tier.
#pragma once

#include <cstdint>
#include <functional>


struct MachineProbes {
  // Total physical memory in bytes.
  std::function<std::uint64_t()> physicalMemoryBytes;
  // Milliseconds the speed test loop took.
  std::function<int()> speedTestMilliseconds;
};

// The probes of this machine: the memory the system reports, and a timed square-root loop
// read through the program's millisecond timer.
MachineProbes systemMachineProbes();

// The probes used by the next preferences load (an empty member falls back to the system's).
void setMachineProbes(const MachineProbes& probes);
const MachineProbes& machineProbes();

// The speed class of a test time: 200, 233, 266, 300 or 350.
int cpuSpeedClass(int elapsedMilliseconds);

