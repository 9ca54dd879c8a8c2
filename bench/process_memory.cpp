/*
 * Turns two kernel counters of a process into MiB. Each is looked up by name in its own /proc text
 * file, one after the other, so the two figures are taken moments apart; a file or line that is
 * missing throws.
 */
#include "process_memory.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kakeru::bench {

namespace {

constexpr double kKiBPerMiB = 1024;

/* The value in kB of the line "key:   1234 kB" of a /proc file. */
double KiBField(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(file, line)) {
        // The colon keeps "Pss" from matching a longer name such as "Pss_Anon:".
        if (line.rfind(key + ":", 0) != 0)
            continue;
        std::istringstream fields(line.substr(key.size() + 1));
        double kib = 0;
        fields >> kib;
        return kib;
    }
    throw std::runtime_error(path + " has no " + key);
}

} // namespace

ProcessMemory ReadProcessMemory(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    return {KiBField(folder + "/status", "VmRSS") / kKiBPerMiB,
            KiBField(folder + "/smaps_rollup", "Pss") / kKiBPerMiB};
}

} // namespace kakeru::bench
