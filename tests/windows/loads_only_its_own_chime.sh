#!/usr/bin/env bash
# KAKERU.exe loads chime.dll from its own folder only, under wine:
#  1. with no chime.dll, the one message that names it appears, once, and
#     the game goes on: two answers are taken and shown;
#  2. a chime.dll planted in the working folder is never loaded, neither
#     when the program has none of its own nor beside its own, which is the
#     one heard; the planted one leaves a mark file when loaded;
#  3. the same planted DLL beside the program does leave its mark, or the
#     mark would prove nothing.
#
# usage: loads_only_its_own_chime.sh TOOLS_DIR kakeru_probe   (with
# KAKERU_WINDOWS_BUILD and KAKERU_PLANTED_SOURCES, the stand-ins' sources)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"

wine_session_begin "${KAKERU_WINDOWS_BUILD:-}" "$1"
probe=$2
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "SKIP: no $compiler to build the planted chime.dll" >&2; exit 77; }

# The loader tests' planted stand-in, built for Windows.
planted=$work/planted/chime.dll
mkdir -p "$work/planted"
"$compiler" -shared -static -O1 -I"$KAKERU_PLANTED_SOURCES" -o "$planted" \
  "$KAKERU_PLANTED_SOURCES/planted_chime.cpp" "$KAKERU_PLANTED_SOURCES/leaves_mark.cpp" ||
  fail "the planted chime.dll did not build"
mark=$work/mark
KAKERU_PLANTED_MARK=$(windows_path "$mark")
export KAKERU_PLANTED_MARK

mapfile -t answers < <(QT_QPA_PLATFORM=offscreen "$probe" answers 2 2>/dev/null)
readonly message='^KAKERU: cannot load the sound library chime\.dll'

# answers_two_in FOLDER DIR: KAKERU.exe from FOLDER, started in DIR, answers
# two questions right and must show them answered; then it is closed.
answers_two_in() {
  wine_start "$1/KAKERU.exe" "$2"
  waits_for_screen 120 title result:0 || fail "the title screen did not show"
  press space "${answers[0]:0:1}" "${answers[0]:1:1}" "${answers[1]:0:1}" "${answers[1]:1:1}"
  waits_for_screen 30 "game:${answers[0]}${answers[1]}" "game:${answers[0]}" ||
    fail "the game did not go on through two answers"
  wine_closes_cleanly
}

unpack_zip "$work/alone"
alone=$program_dir
rm "$alone/chime.dll"
unpack_zip "$work/whole"
whole=$program_dir
mkdir "$work/cwd"
cp "$planted" "$work/cwd/chime.dll"

# 1 and 2: no chime.dll of its own, a planted one in the working folder.
answers_two_in "$alone" "$work/cwd"
[ ! -e "$mark" ] || fail "the chime.dll in the working folder was loaded"
count=$(grep -c "$message" "$work/wine.log" || true)
[ "$count" -eq 1 ] || fail "the message about the missing chime.dll came $count times, not once"
echo "without chime.dll: $(grep "$message" "$work/wine.log")"

# 2: its own chime.dll beside it, the planted one in the working folder.
listens
answers_two_in "$whole" "$work/cwd"
[ ! -e "$mark" ] || fail "the chime.dll in the working folder was loaded, though the program has its own"
heard_within 30 '11' || fail "the program's own chime.dll was not the one heard"
! grep -q "$message" "$work/wine.log" || fail "the program's own chime.dll did not load"

# 3: the planted one beside the program.
cp "$planted" "$alone/chime.dll"
answers_two_in "$alone" "$work/cwd"
[ -e "$mark" ] || fail "the planted chime.dll leaves no mark even when loaded beside KAKERU.exe"
echo "PASS: without chime.dll the game went on after one message; a planted chime.dll in the working folder was never loaded"
