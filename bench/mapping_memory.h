#pragma once
// Where a process's resident memory lies, summed from /proc/PID/smaps by
// the kind of file mapped: what the graphics stack, Qt, the fonts and the
// program's own heap, stacks and window buffers each hold.

#include <map>
#include <string>

#include <sys/types.h>

namespace kakeru::bench {

/* MiB resident per kind: "llvm", "mesa", "glvnd", "qt", "fonts", "anonymous",
   "program", "other". Throws if the process is gone. */
std::map<std::string, double> ResidentByKind(pid_t pid);

/* The kind of a mapping by its path in smaps ("" for anonymous memory). */
std::string KindOfMapping(const std::string& path, const std::string& programFolder);

} // namespace kakeru::bench
