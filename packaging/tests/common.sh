# Shared by the install and package checks.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/test.sh installs it)"
  done
}

# expect_files ROOT FILE... : under ROOT there are exactly these files, no more, no fewer.
expect_files() {
  local root=$1
  shift
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  if [ "$expected" != "$actual" ]; then
    diff -u <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the files under $root differ from the expected layout (- expected, + found)"
  fi
}

# KAKERU must load libchime by name at the first sound, not link it, and an
# installed file must not point back into the build tree.
expect_no_chime_link_and_no_run_path() {
  local program=$1 library=$2
  local dynamic
  dynamic=$(readelf -d "$program")
  ! grep -q 'NEEDED.*libchime' <<<"$dynamic" || fail "$program links libchime"
  # Each listing is taken whole before it is searched: `readelf | grep -q`
  # under pipefail fails when grep stops at the match and cuts readelf off,
  # and the `!` would turn that failure into a pass.
  local file
  for file in "$program" "$library"; do
    dynamic=$(readelf -d "$file")
    ! grep -Eq '\((RUNPATH|RPATH)\)' <<<"$dynamic" || fail "$file carries a run path"
  done
}
