"""The Windows zip as it is shipped, without running it: KAKERU.exe and
chime.dll carry the program's icon and a version resource (the product's
name and version), every DLL that any file of it imports from outside
Windows is in it, no file names a folder of the machine it was built on,
and every binary's header and every file the zip stores carry one time, the
package's, as UTC: so the zip is the same from build to build and in any
time zone.

ctest says KAKERU_VERSION and KAKERU_SOURCE_DIR, and KAKERU_WINDOWS_BUILD;
without a Windows build the case is skipped."""
import calendar
import os
import re
import time
import zipfile

from .processes import run
from .wine import WindowsBuild

OBJDUMP = "x86_64-w64-mingw32-objdump"
# Resource types: 3 an icon, 14 the icon group, 16 the version.
RESOURCE_TYPES = [3, 14, 16]
# Prefixes of the DLLs that come with the program, not with Windows.
SHIPPED_PREFIXES = ("qt6", "sdl2", "lib", "chime")


def headers(binary):
    return run([OBJDUMP, "-p", binary], 60, env=dict(os.environ, TZ="UTC")).output


def resource_types(binary):
    table = headers(binary).partition("The .rsrc Resource Directory")[2]
    return sorted(int(found, 16) for found in re.findall(r"^[0-9a-f]+   Entry: ID: (0x[0-9a-f]+),", table, re.M))


def after(texts, name):
    """The text that follows `name` in a version resource."""
    return texts[texts.index(name) + 1] if name in texts[:-1] else None


def test_zip_holds_a_whole_program(work):
    build = WindowsBuild()
    version = os.environ["KAKERU_VERSION"]
    folder = build.unpack(work)
    assert os.path.isdir(folder), f"the zip holds no folder {os.path.basename(folder)}"
    binaries = [os.path.join(at, name) for at, _, names in os.walk(folder) for name in names
                if name.lower().endswith((".dll", ".exe"))]

    for name in ("KAKERU.exe", "chime.dll"):
        binary = os.path.join(folder, name)
        assert os.path.isfile(binary), f"no {name} in the zip"
        assert resource_types(binary) == RESOURCE_TYPES, \
            f"{name} has the resources of types {resource_types(binary)}, not an icon and a version"
        texts = run(["strings", "-el", binary], 60).output.splitlines()
        assert "KAKERU" in texts and after(texts, "ProductName") == "KAKERU", \
            f"{name} does not name the product KAKERU"
        assert after(texts, "ProductVersion") == version, f"{name} is not version {version}"

    shipped = {name.lower() for at, _, names in os.walk(folder) for name in names if name.lower().endswith(".dll")}
    for binary in binaries:
        for imported in re.findall(r"^\tDLL Name: (\S+)", headers(binary), re.M):
            lower = imported.lower()
            assert lower in shipped or not lower.startswith(SHIPPED_PREFIXES), \
                f"{os.path.relpath(binary, folder)} imports {imported}, which is not in the zip"

    # No path of the build machine: the sources, the build trees, the cache, home.
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "kakeru")
    for path in (os.environ["KAKERU_SOURCE_DIR"], build.folder, cache, os.path.expanduser("~") + "/"):
        hits = []
        for at, _, names in os.walk(folder):
            for name in names:
                with open(os.path.join(at, name), "rb") as held:
                    if path.encode() in held.read():
                        hits.append(os.path.relpath(os.path.join(at, name), folder))
        assert not hits, f"these files name {path}: {hits}"

    stamps = set()
    for binary in binaries:
        stamp = re.search(r"^Time/Date\t+(.+)$", headers(binary), re.M).group(1).strip()
        stamps.add(calendar.timegm(time.strptime(stamp, "%a %b %d %H:%M:%S %Y")))
    assert len(stamps) == 1, f"the binaries carry different times in their headers: {sorted(stamps)}"
    # A DLL's table of exports has a time of its own, which the linker fills
    # with the time of the link unless told not to.
    linked = re.search(r"^Time/Date stamp\s+([0-9a-f]+)$", headers(os.path.join(folder, "chime.dll")), re.M)
    assert linked and int(linked.group(1), 16) == 0, \
        f"chime.dll's exports carry the time of its link ({linked and linked.group(1)}): no two builds give one zip"
    # A zip stores a time zone's local time, rounded up to 2 s.
    expected = time.gmtime((stamps.pop() + 1) // 2 * 2)[:6]
    with zipfile.ZipFile(build.zip) as shipped_zip:
        stored = {entry.date_time for entry in shipped_zip.infolist()}
    assert stored == {expected}, f"the zip stores the times {sorted(stored)}, not the binaries' {expected} (UTC)"
    print(f"the zip holds {sum(len(names) for _, _, names in os.walk(folder))} files, with the icon and version "
          f"{version} in KAKERU.exe and chime.dll, nothing missing and no build path")
