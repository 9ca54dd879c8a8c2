# Shared by play.sh and test.sh: installing what is missing and building.
# Safe to run again: packages already there are not touched, and the build
# tree is reused.

KAKERU_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libsdl2-dev libwayland-dev fonts-ipafont-gothic)
# What `cpack -G DEB` needs, for the Debian package the README builds from build/.
PACKAGE_TOOLS=(dpkg-dev file)

# Installs the Debian packages named that are not installed yet.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    # Compared whole: `dpkg-query | grep -q` under pipefail can fail on a
    # package that is installed, when grep stops before dpkg-query is done.
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != 'install ok installed' ]; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These Debian packages are missing: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}), or install sudo, then run this again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# The last commit's time: when a package built from this source says it was
# made.
last_commit_time() {
  git -C "$KAKERU_ROOT" log -1 --format=%ct 2>/dev/null || date +%s
}

# What is built from here on carries the package's time, the last commit's,
# in place of the time of the build: rcc stores it for each resource (the
# web page's font is cut down at build time), strip writes it into each
# Windows binary's header.
builds_as_of_last_commit() {
  SOURCE_DATE_EPOCH=$(last_commit_time)
  export SOURCE_DATE_EPOCH
}

# zips_reproducibly FOLDER NAME ZIP: FOLDER/NAME, a folder, into ZIP. Every
# file's time is the last commit's, and zip writes them in UTC with no extra
# fields (-X; a zip stores local times), so the same source gives the same
# zip in any time zone.
zips_reproducibly() {
  local folder=$1 name=$2 zip=$3
  find "$folder/$name" -exec touch -h -d "@$(last_commit_time)" {} +
  rm -f "$zip"
  (cd "$folder" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip" -@)
  echo "== $zip: $(du -k "$zip" | cut -f1) KiB"
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local build_dir=$1
  shift
  cmake -S "$KAKERU_ROOT" -B "$build_dir" -G Ninja "$@"
  cmake --build "$build_dir"
}
