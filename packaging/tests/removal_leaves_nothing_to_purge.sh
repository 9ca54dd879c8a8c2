#!/usr/bin/env bash
# What `apt-get remove kakeru` leaves: dpkg installs the package into an
# empty root of its own, removes it again, and then knows no kakeru at all,
# not even in the config-files state that waits for a purge; and no file of
# it is left.
# Usage: removal_leaves_nothing_to_purge.sh PACKAGE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_tools dpkg dpkg-query
packages=("$1"/kakeru_*.deb)
[ -f "${packages[0]}" ] || fail "no package in $1"
root=$1/dpkg-root
admin=$root/var/lib/dpkg
rm -rf "$root"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The root has none of the libraries the package depends on.
in_root() {
  dpkg --root="$root" --force-depends --force-not-root --log=/dev/null "$@" >"$root.log" 2>&1 \
    || fail "dpkg $*: $(cat "$root.log")"
}

in_root -i "${packages[0]}"
status=$(dpkg-query --admindir="$admin" -W -f='${Status}' kakeru)
[ "$status" = "install ok installed" ] || fail "after installing, kakeru is \"$status\""
in_root -r kakeru
if status=$(dpkg-query --admindir="$admin" -W -f='${Status}' kakeru 2>/dev/null); then
  fail "after removing, dpkg still keeps kakeru as \"$status\""
fi
left=$(find "$root" -path "$admin" -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "files left after removing: $left"
rm -rf "$root" "$root.log"
echo "removed, kakeru leaves nothing behind and nothing to purge"
