"""The installed program and the Debian package, checked from outside as a
player's machine sees them: the files that arrive, the desktop entry, icons
and metainfo, what apt would install and remove, lintian's word, and that
the same source gives the same package byte for byte.

ctest says where things are (tests/CMakeLists.txt, packaging/tests/):
KAKERU_CMAKE, KAKERU_CPACK, KAKERU_BUILD_DIR, KAKERU_SOURCE_DIR,
KAKERU_INSTALL_PREFIX, KAKERU_PACKAGE_DIR, KAKERU_SHARED_FILES (the files
both lay out, "|" between them), KAKERU_DESKTOP_ID, KAKERU_APP_ID,
KAKERU_ICON_NAME, KAKERU_WINDOW_CLASS, KAKERU_LICENCE and, for a second
tree, KAKERU_SECOND_TREE and KAKERU_SECOND_TREE_ARGS."""
import filecmp
import glob
import os
import re
import shutil
import subprocess
import tarfile
import time

from .processes import run

MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics", "Network",
                   "Office", "Science", "Settings", "System", "Utility"}
RUNTIME_PACKAGES = ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libsdl2-2.0-0", "fonts-ipafont-gothic")
PACKAGE_SECONDS = 300


def told(name):
    return os.environ[f"KAKERU_{name}"]


def shared_files():
    return told("SHARED_FILES").split("|")


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def expect_files(root, expected):
    """Under root there are exactly these files, no more, no fewer."""
    found = files_under(root)
    assert found == set(expected), (f"the files under {root} differ from the expected layout: "
                                    f"missing {sorted(set(expected) - found)}, more {sorted(found - set(expected))}")


def expect_no_chime_link_and_no_run_path(program, library):
    """KAKERU must load libchime by name at the first sound, not link it,
    and an installed file must not point back into the build tree."""
    dynamic = run(["readelf", "-d", program], 60).output
    assert not re.search(r"NEEDED.*libchime", dynamic), f"{program} links libchime"
    for file in (program, library):
        assert not re.search(r"\((RUNPATH|RPATH)\)", run(["readelf", "-d", file], 60).output), \
            f"{file} carries a run path"


def the_package():
    packages = glob.glob(os.path.join(told("PACKAGE_DIR"), "kakeru_*.deb"))
    assert len(packages) == 1, f"not one kakeru_*.deb in {told('PACKAGE_DIR')}: {packages}"
    return packages[0]


def cpack_into(folder):
    os.makedirs(folder, exist_ok=True)
    run([told("CPACK"), "-G", "DEB", "-B", folder], PACKAGE_SECONDS, cwd=told("BUILD_DIR"))


def test_installs_into_a_prefix():
    cmake, build, prefix = told("CMAKE"), told("BUILD_DIR"), told("INSTALL_PREFIX")
    shutil.rmtree(prefix, ignore_errors=True)
    run([cmake, "--install", build, "--prefix", prefix], PACKAGE_SECONDS)
    expect_files(prefix, ["bin/KAKERU", *shared_files()])
    assert os.access(os.path.join(prefix, "bin/KAKERU"), os.X_OK), "bin/KAKERU is not executable"
    library = glob.glob(os.path.join(prefix, "lib", "**", "libchime.so"), recursive=True)
    expect_no_chime_link_and_no_run_path(os.path.join(prefix, "bin/KAKERU"), library[0])
    print(f"installed into {prefix}")
    # The README's uninstall: the files the install listed in the build tree
    # are all there is to remove. Tried on a second install of its own.
    second = prefix + ".uninstalled"
    shutil.rmtree(second, ignore_errors=True)
    run([cmake, "--install", build, "--prefix", second], PACKAGE_SECONDS)
    with open(os.path.join(build, "install_manifest.txt")) as manifest:
        for line in manifest.read().splitlines():
            if line and os.path.lexists(line):
                os.remove(line)
    left = files_under(second)
    assert not left, f"install_manifest.txt does not list every installed file: {sorted(left)}"
    shutil.rmtree(second)
    print("removing what install_manifest.txt lists leaves no file behind")


def test_desktop_files_validate():
    prefix, app_id, icon_name = told("INSTALL_PREFIX"), told("APP_ID"), told("ICON_NAME")
    desktop_id = told("DESKTOP_ID")
    entry_file = os.path.join(prefix, "share/applications", f"{desktop_id}.desktop")
    metainfo_file = os.path.join(prefix, "share/metainfo", f"{app_id}.metainfo.xml")
    run(["desktop-file-validate", entry_file], 60)
    run(["appstreamcli", "validate", "--no-net", metainfo_file], 120)
    # The tree check also finds the desktop entry that the metainfo launches.
    run(["appstreamcli", "validate-tree", "--no-net", prefix], 120)

    with open(entry_file, encoding="utf-8") as text:
        entry = dict(line.split("=", 1) for line in text.read().splitlines() if "=" in line)
    assert entry.get("Exec") == "KAKERU", "the desktop entry does not start KAKERU"
    assert entry.get("Name") == "モグタロウの　カケルドン", "the desktop entry has the wrong name"
    assert entry.get("Icon") == icon_name, "the desktop entry names another icon"
    assert desktop_id == app_id, f"the desktop entry {desktop_id} is not named by the id {app_id}"
    assert entry.get("StartupWMClass") == told("WINDOW_CLASS"), \
        f"the desktop entry does not name the window class {told('WINDOW_CLASS')}"
    assert entry.get("Keywords"), "the desktop entry has no Keywords"
    # Each main category is a menu of its own; one keeps the game in one menu.
    main = [c for c in entry.get("Categories", "").split(";") if c in MAIN_CATEGORIES]
    assert main == ["Game"], f"main categories other than Game alone: {main}"

    # The metainfo's licences: the project's is that of LICENSE, its own CC0.
    with open(metainfo_file, encoding="utf-8") as text:
        metainfo = text.read()

    def xml_value(tag):
        found = re.search(rf"<{tag}>(.*)</{tag}>", metainfo)
        return found.group(1) if found else None

    with open(told("LICENCE")) as licence:
        assert licence.readline().rstrip("\n") == "MIT License", f"{told('LICENCE')} is not the MIT licence"
    assert xml_value("project_license") == "MIT", "the metainfo's project_license is not MIT"
    assert xml_value("metadata_license") == "CC0-1.0", "the metainfo's metadata_license is not CC0-1.0"
    assert xml_value("id") == app_id, f"the metainfo's id is not {app_id}"
    # Each icon must really have the size of the theme folder it sits in.
    for size in (32, 64, 128):
        icon = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/{icon_name}.png")
        kind = run(["file", "-b", icon], 30).output
        assert kind.startswith(f"PNG image data, {size} x {size},"), f"{icon} is not a {size} x {size} PNG: {kind}"
    print("desktop entry, icons and metainfo are valid")


def test_debian_package_files_and_dependencies():
    folder = told("PACKAGE_DIR")
    shutil.rmtree(folder, ignore_errors=True)
    cpack_into(folder)
    package = the_package()

    def field(name):
        return run(["dpkg-deb", "-f", package, name], 60).output.strip()

    assert field("Package") == "kakeru"
    assert field("Version") == "1.00"
    assert os.path.basename(package) == f"kakeru_1.00_{field('Architecture')}.deb", \
        f"the package file is called {os.path.basename(package)}"
    # Each runtime package must be a real dependency: listed in Depends, not
    # only suggested.
    depends = field("Depends")
    print(f"Depends: {depends}")
    for needed in RUNTIME_PACKAGES:
        assert re.search(rf"(^|, ){re.escape(needed)}( |,|$)", depends), f"Depends lacks {needed}"

    extracted = os.path.join(folder, "extracted")
    run(["dpkg-deb", "-x", package, extracted], PACKAGE_SECONDS)
    expect_files(extracted, ["usr/games/KAKERU", *(f"usr/{file}" for file in shared_files())])
    # The listing records what dpkg will own: files belong to root.
    listing = run(["dpkg-deb", "-c", package], 60).output.splitlines()
    not_root = [line for line in listing if " root/root " not in line]
    assert not not_root, f"files in the package not owned by root: {not_root}"
    program = os.path.join(extracted, "usr/games/KAKERU")
    chime = glob.glob(os.path.join(extracted, "usr/lib", "**", "libchime.so"), recursive=True)[0]
    expect_no_chime_link_and_no_run_path(program, chime)

    # Nothing for dpkg to keep after `apt-get remove`: no conffiles, no scripts.
    control = os.path.join(folder, "control.tar")
    run(["sh", "-c", 'exec dpkg-deb --ctrl-tarfile "$0" >"$1"', package, control], 60)
    with tarfile.open(control) as archive:
        members = sorted(name.removeprefix("./") for name in archive.getnames() if name.removeprefix("./"))
    assert members == ["control", "md5sums"], f"the control archive holds more than control and md5sums: {members}"

    # Built with Debian's hardening flags, and stripped of the compiler's notes.
    for file in (program, chime):
        assert re.search(r"FLAGS.*BIND_NOW|FLAGS_1.*NOW", run(["readelf", "-d", file], 60).output), \
            f"{file} is not linked with -z now"
        assert "GNU_RELRO" in run(["readelf", "-l", file], 60).output, f"{file} has no read-only relocations"
        assert ".comment" not in run(["readelf", "-S", file], 60).output, f"{file} keeps its .comment section"
    # Fortified calls are lintian's to find (hardening-no-fortify-functions).

    # The copyright file carries the licence of LICENSE, word for word: the
    # stand-alone licence paragraph follows a blank line; its text is indented.
    with open(os.path.join(extracted, "usr/share/doc/kakeru/copyright"), encoding="utf-8") as text:
        copyright_lines = text.read().splitlines()
    start = next(i for i in range(1, len(copyright_lines))
                 if copyright_lines[i] == "License: Expat" and copyright_lines[i - 1] == "")
    licence_text = [re.sub(r"^ ", "", line) for line in copyright_lines[start + 1:]]
    licence_text = ["" if line == "." else line for line in licence_text]
    with open(told("LICENCE"), encoding="utf-8") as licence:
        expected = licence.read().splitlines()[4:]
    assert "\n".join(licence_text).rstrip("\n") == "\n".join(expected).rstrip("\n"), \
        "the copyright file's Expat text differs from LICENSE"
    assert "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" in copyright_lines, \
        "the copyright file is not machine-readable"
    print(f"{os.path.basename(package)} holds the expected files and dependencies")


def test_debian_package_passes_lintian():
    """lintian finds nothing to say about the package: no error, no warning,
    and none of its hints either (hardening, stray sections, desktop entry
    keywords, ...). Pedantic tags are shown as well, but only as matters of
    taste."""
    package = the_package()
    said = run(["lintian", "--info", "--display-info", "--pedantic", "--fail-on", "error,warning,info", package],
               PACKAGE_SECONDS, check=False, stderr=subprocess.STDOUT)
    report = [line for line in said.output.splitlines() if not line.startswith("running with root privileges")]
    print("\n".join(report))
    assert said.status == 0, f"lintian has something to say about {os.path.basename(package)} (status {said.status})"
    print(f"lintian: {os.path.basename(package)} is clean")


def test_removal_leaves_nothing_to_purge():
    """What `apt-get remove kakeru` leaves: dpkg installs the package into an
    empty root of its own, removes it again, and then knows no kakeru at
    all, not even in the config-files state that waits for a purge; and no
    file of it is left."""
    package = the_package()
    root = os.path.join(told("PACKAGE_DIR"), "dpkg-root")
    admin = os.path.join(root, "var/lib/dpkg")
    shutil.rmtree(root, ignore_errors=True)
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, folder))
    for file in ("status", "available"):
        open(os.path.join(admin, file), "w").close()

    def in_root(*args):
        # The root has none of the libraries the package depends on.
        done = run(["dpkg", f"--root={root}", "--force-depends", "--force-not-root", "--log=/dev/null", *args],
                   PACKAGE_SECONDS, check=False, stderr=subprocess.STDOUT)
        assert done, f"dpkg {' '.join(args)}: {done.output}"

    def status():
        return run(["dpkg-query", f"--admindir={admin}", "-W", "-f=${Status}", "kakeru"], 60, check=False,
                   stderr=subprocess.DEVNULL)

    in_root("-i", package)
    assert status().output == "install ok installed", f"after installing, kakeru is \"{status().output}\""
    in_root("-r", "kakeru")
    after = status()
    assert not after, f"after removing, dpkg still keeps kakeru as \"{after.output}\""
    left = [file for file in files_under(root) if not file.startswith("var/lib/dpkg/")]
    assert not left, f"files left after removing: {left}"
    shutil.rmtree(root)
    print("removed, kakeru leaves nothing behind and nothing to purge")


def test_package_is_reproducible():
    """A second cpack, after the installed files' times have changed, writes
    the very same .deb, and every time stamp in it is the last commit's."""
    first = the_package()
    again = os.path.join(told("PACKAGE_DIR"), "again")
    shutil.rmtree(again, ignore_errors=True)
    # Newer times on every built file that goes into the package.
    for folder in ("bin", "packaging"):
        for entry in os.scandir(os.path.join(told("BUILD_DIR"), folder)):
            if entry.is_file():
                os.utime(entry.path)
    cpack_into(again)
    second = os.path.join(again, os.path.basename(first))
    assert filecmp.cmp(first, second, shallow=False), "a second cpack wrote a different package"
    commit = run(["git", "-C", told("SOURCE_DIR"), "log", "-1", "--format=%ct"], 60, check=False,
                 stderr=subprocess.DEVNULL)
    if commit:
        # dpkg-deb lists local times.
        stamp = time.strftime("%Y-%m-%d %H:%M", time.localtime(int(commit.output)))
        others = [line for line in run(["dpkg-deb", "-c", first], 60).output.splitlines() if f" {stamp} " not in line]
        assert not others, f"time stamps other than the last commit's ({stamp}): {others}"
    print(f"{os.path.basename(second)} came out the same twice")


def test_another_tree_builds_the_same_package():
    """A second build tree, in another folder and built from scratch, gives
    the package the tests built, byte for byte: no build folder's path, time
    or order of building leaks into it."""
    first = the_package()
    tree = told("SECOND_TREE")
    shutil.rmtree(tree, ignore_errors=True)
    run([told("CMAKE"), "-S", told("SOURCE_DIR"), "-B", tree, "-DKAKERU_BUILD_TESTS=OFF",
         *told("SECOND_TREE_ARGS").split("|")], PACKAGE_SECONDS, stderr=subprocess.STDOUT)
    # Half the cores: the machine runs other tests at the same time.
    run([told("CMAKE"), "--build", tree, "--parallel", str((len(os.sched_getaffinity(0)) + 1) // 2)], 800,
        stderr=subprocess.STDOUT)
    run([told("CPACK"), "-G", "DEB", "-B", os.path.join(tree, "deb")], PACKAGE_SECONDS, cwd=tree)
    second = os.path.join(tree, "deb", os.path.basename(first))
    if not filecmp.cmp(first, second, shallow=False):
        # moc files made before moc was given the include path keep a
        # header's path relative to their tree, and autogen does not make
        # them anew.
        for moc in glob.glob(os.path.join(told("BUILD_DIR"), "**", "moc_*.cpp"), recursive=True):
            with open(moc, errors="replace") as text:
                assert not re.search(r'^#include "\.\./', text.read(), re.M), (
                    "the first build tree's moc files name headers by relative paths: it predates the build's "
                    "include-path setting. Remove that build tree and build it again.")
        raise AssertionError(f"the second tree {tree} built a different package")
    shutil.rmtree(tree)
    print(f"{os.path.basename(second)} came out the same from a second build tree")
