/*
 * Adds up a process's resident memory by kind of mapping, as read from /proc. In smaps each
 * mapping has a header line followed by its field lines; ResidentByKind settles the kind at the
 * header, through KindOfMapping, and credits the Rss line that follows to it. Totals are in MiB,
 * and a kind that does not occur has no entry.
 */
#include "mapping_memory.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace kakeru::bench {

namespace {

constexpr double kKiBPerMiB = 1024;

struct KindByName {
    const char* kind;
    std::vector<const char*> prefixes; // of the file name
};

// libLLVM is the JIT of Mesa's software renderer (llvmpipe), z3 its solver;
// the rest of Mesa is its drivers and EGL; glvnd is the GL dispatch that
// Qt's GUI library links whatever the platform.
const std::vector<KindByName> kKindsByName = {
    {"llvm", {"libLLVM", "libz3"}},
    {"mesa", {"libEGL_mesa", "libgbm", "libglapi", "libdrm", "libwayland-egl", "libxcb-dri",
              "libxshmfence", "libsensors", "libelf"}},
    {"glvnd", {"libEGL.", "libGL", "libOpenGL"}},
    {"qt", {"libQt6", "libqwayland", "libqxcb"}},
};

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string FolderOfProgram(pid_t pid)
{
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        throw std::runtime_error("cannot read " + link);
    // readlink writes no terminating null, so the length marks the end.
    const std::string path(target, static_cast<std::size_t>(length));
    // The slash is kept: "/opt/app/run" gives "/opt/app/", which does not match a file under
    // "/opt/app2/".
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

// The first test that fits decides, so their order matters: a Qt library lying in the program's
// own folder counts as "program", not "qt".
std::string KindOfMapping(const std::string& path, const std::string& programFolder)
{
    // Memory without a file has no path or a bracketed name such as [heap] or [stack].
    if (path.empty() || path[0] == '[' || Contains(path, "memfd:"))
        return "anonymous";
    if (Contains(path, "/dri/"))
        return "mesa";
    if (Contains(path, "/fonts/") || Contains(path, "fontconfig"))
        return "fonts";
    if (path.rfind(programFolder, 0) == 0)
        return "program";
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const KindByName& kind : kKindsByName)
        for (const char* prefix : kind.prefixes)
            if (name.rfind(prefix, 0) == 0)
                return kind.kind;
    // Catches plugins whose file names match none of the prefixes.
    if (Contains(path, "/qt6/plugins/"))
        return "qt";
    return "other";
}

std::map<std::string, double> ResidentByKind(pid_t pid)
{
    const std::string programFolder = FolderOfProgram(pid);
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps";
    std::ifstream smaps(path);
    if (!smaps)
        throw std::runtime_error("cannot read " + path);
    std::map<std::string, double> resident;
    std::string kind = "anonymous";
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("Rss:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            double kib = 0;
            fields >> kib;
            // "Rss: 2048 kB" adds 2.0 to the current kind, whose total starts at zero.
            resident[kind] += kib / kKiBPerMiB;
            continue;
        }
        // A mapping's first line: "start-end perms offset device inode [path]".
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, mapped;
        // Short field lines such as "Size: 4 kB" run out of words; VmFlags can have five or more,
        // and is told apart by the colon ending its first word.
        if (!(fields >> range >> perms >> offset >> device >> inode) ||
            range.find('-') == std::string::npos || range.back() == ':')
            continue;
        // Takes the rest of the line, so a path with spaces stays whole; without a path, mapped
        // stays empty and counts as anonymous.
        std::getline(fields >> std::ws, mapped);
        kind = KindOfMapping(mapped, programFolder);
    }
    return resident;
}

} // namespace kakeru::bench
