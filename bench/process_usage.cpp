#include "process_usage.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kakeru::bench {

namespace {

constexpr double kKiBPerMiB = 1024;
/* utime and stime: fields 14 and 15 of /proc/PID/stat, where field 3 is the
   first after the command name, which may hold spaces and parentheses. */
constexpr int kFirstAfterName = 3;
constexpr int kUserTicksField = 14;
constexpr int kSystemTicksField = 15;

/* The value in kB of the line "key:   1234 kB" of a /proc file. */
double KiBField(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(file, line)) {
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

double ProcessTicks(const std::vector<pid_t>& pids)
{
    double ticks = 0;
    for (pid_t pid : pids) {
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        std::ifstream stat(path);
        const std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t nameEnd = text.rfind(')');
        if (!stat || nameEnd == std::string::npos)
            throw std::runtime_error("cannot read " + path);
        std::istringstream fields(text.substr(nameEnd + 1));
        std::string field;
        for (int number = kFirstAfterName; number <= kSystemTicksField && fields >> field; ++number)
            if (number >= kUserTicksField)
                ticks += std::stod(field);
    }
    return ticks;
}

} // namespace kakeru::bench
