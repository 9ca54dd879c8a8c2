# Sourced by windows-deps.sh and web-deps.sh: libraries built from Debian's
# own source packages, the same versions as the Linux build, into a cache
# outside the tree, once per machine.
#
#   ensure_deb_src       adds deb-src entries to apt when it knows none
#   source_version PKG   the Debian version of a source package
#   cache_key TEXT       TEXT fit for a folder's name (":" and "~" made "_")
#   builds_package NAME PACKAGE VERSION WORK PREFIX JOBS [CMAKE_OPTION...]
#                        fetches, configures, builds and installs one source
#                        package into WORK/stage, as PREFIX/NAME
#   builds_cache CACHE KEY TITLE FILES_OF SCRIPT BUILD JOBS
#                        prints CACHE/KEY, a complete cache, building it
#                        first when it is not (below)
#
# A cache is built in a temporary folder beside it and renamed at the end, so
# an interrupted build is never taken for a finished one. One that lacks a
# file, as an older version of these scripts could leave, is built again and
# replaced. The log of a failed build is kept beside, as failed-<key>.log.

# Runs a command as root: directly when root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "This needs root: $*" >&2
    echo "Run it as root, or install sudo, then run this again." >&2
    exit 1
  fi
}

# True when apt already knows a source package of this name.
knows_source() {
  [ -n "$(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)" ]
}

# Adds deb-src entries for the deb entries of apt's Debian sources, in a
# file of its own, with the same URIs, suites, components and keyring, so
# that `apt-get source` checks what it fetches against the same signatures.
ensure_deb_src() {
  knows_source qt6-base && knows_source libsdl2 && return 0
  local list=/etc/apt/sources.list.d/kakeru-debian-sources.sources
  local from=/etc/apt/sources.list.d/debian.sources entries
  entries=$(mktemp) || return 1
  if [ -f "$from" ]; then
    # deb822 stanzas: every stanza of type deb becomes one of type deb-src.
    awk '
      BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ || /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/ {
        out = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^#/) continue
          if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
          out = out lines[i] "\n"
        }
        printf "%s\n", out
      }' "$from" >"$entries"
  elif [ -f /etc/apt/sources.list ]; then
    list=/etc/apt/sources.list.d/kakeru-debian-sources.list
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$entries"
  fi
  if [ ! -s "$entries" ]; then
    rm -f "$entries"
    echo "Found no Debian deb entry in apt's sources to add a deb-src entry beside." >&2
    exit 1
  fi
  echo "Adding Debian's source packages to apt: $list"
  as_root install -m 644 "$entries" "$list" || { rm -f "$entries"; return 1; }
  rm -f "$entries"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

cache_key() {
  echo "${1//[:~]/_}"
}

# What both of Qt's builds leave out, and where its host tools (moc, rcc,
# uic) come from: Debian's Qt of the same version.
QT_FROM_DEBIAN_OPTIONS=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
QT_FROM_DEBIAN_OPTIONS+=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF)
QT_FROM_DEBIAN_OPTIONS+=(-DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_printsupport=OFF)
QT_FROM_DEBIAN_OPTIONS+=(-DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF)

# apt checks every file it fetches against the archive's signed indexes, so
# dpkg-source need not look for the uploader's signature again (--no-check);
# it applies Debian's patches.
builds_package() {
  local name=$1 package=$2 version=$3 work=$4 prefix=$5 jobs=$6
  shift 6
  mkdir -p "$work/$name"
  (cd "$work/$name" && apt-get source --download-only "$package=$version" >/dev/null)
  local dsc
  dsc=$(ls "$work/$name"/*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$work/$name/src" >/dev/null
  local started=$SECONDS
  cmake -S "$work/$name/src" -B "$work/$name/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/$name" "$@"
  echo "== $package $version configured: $((SECONDS - started)) s"
  started=$SECONDS
  cmake --build "$work/$name/build" -j "$jobs"
  echo "== $package $version built: $((SECONDS - started)) s"
  DESTDIR="$work/stage" cmake --install "$work/$name/build" >/dev/null
}

# cache_complete DIR TITLE FILE...: whether DIR holds every FILE, and the
# log of a build that went through to its end (its last line says TITLE).
cache_complete() {
  local dir=$1 title=$2 file
  shift 2
  for file in "$@"; do
    [ -s "$dir/$file" ] || return 1
  done
  grep -q "^== $title:" "$dir/build.log" 2>/dev/null
}

# builds_cache CACHE KEY TITLE FILES_OF SCRIPT BUILD JOBS: FILES_OF names the
# array of the files a complete cache holds; BUILD is the function of SCRIPT
# that builds it, `BUILD WORK PREFIX JOBS`, run in a bash of its own under
# errexit, so that it stops at its first failing step wherever this was
# called from. Every step here ends the function with its status (each
# `|| return`): it is called in a command substitution, where errexit does
# not act.
builds_cache() {
  local cache=$1 key=$2 title=$3 script=$5 build=$6 jobs=$7
  local -n files_of=$4
  local dir=$cache/$key work failed_log=$cache/failed-$key.log
  mkdir -p "$cache" || return 1
  if cache_complete "$dir" "$title" "${files_of[@]}"; then
    echo "$dir"
    return 0
  fi
  [ ! -e "$dir" ] || echo "The cache $dir is incomplete: it is built again and replaced." >&2
  work=$(mktemp -d "$cache/.building-$key.XXXXXX") || return 1
  rm -f "$failed_log"
  echo "Building $title into $dir (once per machine; log: $work/build.log)" >&2
  if ! bash -e -u -o pipefail -c 'source "$(dirname "$0")/lib.sh"; source "$0"; started=$SECONDS
         "$1" "$2" "$3" "$4"; echo "== $5: $((SECONDS - started)) s"' \
         "$script" "$build" "$work" "$dir" "$jobs" "$title" >"$work/build.log" 2>&1 ||
     ! cp "$work/build.log" "$work/stage$dir/build.log" ||
     ! cache_complete "$work/stage$dir" "$title" "${files_of[@]}"; then
    tail -n 40 "$work/build.log" >&2
    mv "$work/build.log" "$failed_log"
    rm -rf "$work"
    echo "FAILED: the build of $title did not go through; nothing was put in the cache. The log: $failed_log" >&2
    return 1
  fi
  # Another run may have finished first: a complete cache there is kept.
  if ! cache_complete "$dir" "$title" "${files_of[@]}"; then
    [ ! -e "$dir" ] || mv -T "$dir" "$work/incomplete" || return 1
    mv -T "$work/stage$dir" "$dir" || return 1
  fi
  rm -rf "$work"
  if ! cache_complete "$dir" "$title" "${files_of[@]}"; then
    echo "FAILED: the cache $dir is not complete after its build" >&2
    return 1
  fi
  grep '^==' "$dir/build.log" >&2
  echo "$dir"
}
