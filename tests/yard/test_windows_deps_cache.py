"""scripts/windows-build.sh puts only a complete Qt and SDL2 for Windows in
its cache, and uses only a complete one:
  - a step of the SDL2 build that fails stops it: it exits non-zero, shows
    the log's end, and leaves no cache;
  - the next run builds a complete cache and builds KAKERU against it;
  - a run after that uses the cache without building anything;
  - an incomplete cache, as an older version of the script left (Qt but no
    SDL2), is built again and replaced.
Debian's tools (apt, dpkg-source, cmake) are stand-ins on PATH that lay out
the install trees at once, so that no real minutes-long build runs; the
cache is a scratch folder (KAKERU_WINDOWS_CACHE). Qt's qt-cmake in the
stand-in cache only says it was used, and fails: the script stops there,
after the cache. ctest says KAKERU_SOURCE_DIR."""
import os
import shutil
import subprocess
import textwrap

from .processes import run

BUILD_SECONDS = 120
# The status of the stand-in qt-cmake: KAKERU's build was reached.
QT_CMAKE_STATUS = 3

STAND_INS = {
    "dpkg-query": """
        print("install ok installed", end="")
    """,
    "apt-cache": """
        if sys.argv[1] == "showsrc":
            print(f"Package: {sys.argv[3]}\\nVersion: 1.0-test1")
    """,
    "apt-get": """
        if sys.argv[1] == "source":
            open(sys.argv[3].replace("=", "_") + ".dsc", "w").close()
    """,
    "dpkg-source": """
        os.makedirs(sys.argv[4], exist_ok=True)
    """,
    # Configures (notes the install prefix), builds (fails where
    # KAKERU_TEST_FAILS_IN names the build folder), installs what was built.
    "cmake": """
        with open(os.environ["KAKERU_TEST_CALLS"], "a") as calls:
            calls.write("cmake " + " ".join(sys.argv[1:]) + "\\n")
        if sys.argv[1] == "-S":
            os.makedirs(sys.argv[4], exist_ok=True)
            for arg in sys.argv:
                if arg.startswith("-DCMAKE_INSTALL_PREFIX="):
                    open(os.path.join(sys.argv[4], "prefix"), "w").write(arg.split("=", 1)[1])
        elif sys.argv[1] == "--build":
            fails_in = os.environ.get("KAKERU_TEST_FAILS_IN")
            if fails_in and fails_in in sys.argv[2]:
                print("FAILED: SDL_blit_A.c.obj (planted)")
                sys.exit(1)
            open(os.path.join(sys.argv[2], "built"), "w").close()
        elif sys.argv[1] == "--install":
            if not os.path.exists(os.path.join(sys.argv[2], "built")):
                sys.exit(f"nothing built in {sys.argv[2]}")
            to = os.environ.get("DESTDIR", "") + open(os.path.join(sys.argv[2], "prefix")).read()
            files = {
                "sdl2": ["lib/cmake/SDL2/SDL2Config.cmake", "include/SDL2/SDL.h", "bin/SDL2.dll",
                         "lib/libSDL2.dll.a"],
                "qt": ["lib/cmake/Qt6/Qt6Config.cmake", "lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake",
                       "bin/Qt6Core.dll", "bin/Qt6Gui.dll", "bin/Qt6Widgets.dll",
                       "plugins/platforms/qwindows.dll"],
            }.get(os.path.basename(to), [])
            for file in files:
                os.makedirs(os.path.dirname(os.path.join(to, file)), exist_ok=True)
                open(os.path.join(to, file), "w").write("built\\n")
            if os.path.basename(to) == "qt":
                qt_cmake = os.path.join(to, "bin", "qt-cmake")
                open(qt_cmake, "w").write(
                    "#!/usr/bin/python3\\nimport os, sys\\n"
                    "open(os.environ['KAKERU_TEST_USED'], 'w').write(sys.argv[0] + '\\\\n')\\n"
                    "sys.exit(%d)\\n" % QT_CMAKE_STATUS)
                os.chmod(qt_cmake, 0o755)
    """,
}


class WindowsBuild:
    def __init__(self, work):
        self.work = work
        tools = os.path.join(work, "tools")
        os.mkdir(tools)
        for name, body in STAND_INS.items():
            path = os.path.join(tools, name)
            with open(path, "w") as stand_in:
                stand_in.write(f"#!/usr/bin/python3\nimport os, sys\nQT_CMAKE_STATUS = {QT_CMAKE_STATUS}\n"
                               + textwrap.dedent(body))
            os.chmod(path, 0o755)
        self.calls = os.path.join(work, "calls")
        self.used = os.path.join(work, "used")
        self.env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}",
                        KAKERU_WINDOWS_CACHE=os.path.join(work, "cache"), KAKERU_WINDOWS_JOBS="2",
                        KAKERU_TEST_CALLS=self.calls, KAKERU_TEST_USED=self.used)
        self.cache = os.path.join(work, "cache", "qt6-base-1.0-test1_sdl2-1.0-test1")
        self.root = os.environ["KAKERU_SOURCE_DIR"]

    def runs(self, fails_in=None):
        """windows-build.sh run to its end; its status and output."""
        for told in (self.calls, self.used):
            if os.path.exists(told):
                os.remove(told)
        env = dict(self.env)
        if fails_in:
            env["KAKERU_TEST_FAILS_IN"] = fails_in
        ran = run(["bash", os.path.join(self.root, "scripts", "windows-build.sh"), os.path.join(self.work, "build")],
                  BUILD_SECONDS, env=env, check=False, stderr=subprocess.STDOUT)
        self.output = ran.output
        return ran.status

    def calls_made(self):
        return open(self.calls).read() if os.path.exists(self.calls) else ""

    def built_against(self, cache):
        """Whether KAKERU's build took the cache's qt-cmake."""
        return os.path.exists(self.used) and open(self.used).read().strip() == os.path.join(cache, "qt/bin/qt-cmake")

    def cache_complete(self):
        return run(["bash", "-c", 'source "$1/scripts/lib.sh" && source "$1/scripts/windows-deps.sh" && '
                    'windows_deps_complete "$2"', "complete", self.root, self.cache], 60, check=False)


def test_deps_cache_is_whole_or_none(work):
    build = WindowsBuild(work)

    def said(what):
        return f"{what}; windows-build.sh said:\n{build.output}"

    status = build.runs(fails_in="sdl2/build")
    assert status != 0, said("a failed SDL2 build did not fail the run")
    assert not os.path.exists(build.cache), said("a failed SDL2 build left a cache")
    assert "SDL_blit_A.c.obj (planted)" in build.output, said("the run did not show the end of the build log")
    assert "qt/build" not in build.calls_made(), said("Qt was built after SDL2 failed")
    assert not os.path.exists(build.used), said("KAKERU was built after the Windows dependencies failed")
    print(f"a failed SDL2 build: status {status}, no cache, and the log's end shown")

    status = build.runs()
    assert status == QT_CMAKE_STATUS, said(f"the run after the fault did not go on to KAKERU's build (status {status})")
    assert build.built_against(build.cache), said(f"KAKERU's build did not use the cache {build.cache}")
    assert build.cache_complete(), said("the cache built is not complete")
    print("the next run built a complete cache and KAKERU against it")

    build.runs()
    assert build.built_against(build.cache), said("a run with a complete cache did not use it")
    assert "--build" not in build.calls_made(), said(f"a run with a complete cache built again: {build.calls_made()}")
    print("a run with a complete cache used it, building nothing")

    # As the older script left it: Qt installed, no SDL2.
    shutil.rmtree(os.path.join(build.cache, "sdl2"))
    open(os.path.join(build.cache, "left-by-the-older-run"), "w").close()
    build.runs()
    assert build.built_against(build.cache), said("KAKERU's build did not use the rebuilt cache")
    assert os.path.isdir(os.path.join(build.cache, "sdl2")) and \
        not os.path.exists(os.path.join(build.cache, "left-by-the-older-run")), said("the incomplete cache was not replaced")
    assert "is incomplete" in build.output, said("the run did not say that the cache was incomplete")
