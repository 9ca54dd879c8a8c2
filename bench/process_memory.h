#pragma once
// What a running process costs in memory, as the kernel counts it.

#include <sys/types.h>

namespace kakeru::bench {

struct ProcessMemory {
    double residentMiB = 0;     // VmRSS
    double proportionalMiB = 0; // Pss: shared pages split among their users
};

/* Reads /proc/PID/status and /proc/PID/smaps_rollup; throws if the process is gone. */
ProcessMemory ReadProcessMemory(pid_t pid);

} // namespace kakeru::bench
