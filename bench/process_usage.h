#pragma once
// What a running process costs, as the kernel counts it: memory and CPU.

#include <vector>

#include <sys/types.h>

namespace kakeru::bench {

struct ProcessMemory {
    double residentMiB = 0;     // VmRSS
    double proportionalMiB = 0; // Pss: shared pages split among their users
};

/* Reads /proc/PID/status and /proc/PID/smaps_rollup; throws if the process is gone. */
ProcessMemory ReadProcessMemory(pid_t pid);

/* The CPU the processes have used so far, user and system, in clock ticks
   (100 a second); throws if one is gone. */
double ProcessTicks(const std::vector<pid_t>& pids);

} // namespace kakeru::bench
