#!/usr/bin/env bash
# The installer as a Windows user meets it, in a fresh wine prefix: run
# silently (/S), it puts KAKERU into Program Files with a Start-menu entry
# and an entry in the system's list of programs; KAKERU.exe started from
# there through that entry's target plays (a chime for the first answer);
# the uninstaller then removes every file it installed, the entry and the
# folder, and leaves a file of the user's in another folder alone.
# KAKERU.exe is closed as a player closes it before the uninstaller runs.
#
# usage: installs_and_uninstalls.sh TOOLS_DIR kakeru_probe [FOLDER]   (KAKERU_WINDOWS_BUILD)
#   FOLDER: program_files (the default: the installer's own choice), or
#           chosen, a folder with spaces and kana in its path given as the
#           folder page's answer (/D=, as a silent install takes it)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"

wine_session_begin "${KAKERU_WINDOWS_BUILD:-}" "$1"
probe=$2
[ -f "$setup" ] || fail "no installer beside the zip: $setup"

drive_c=$WINEPREFIX/drive_c
case ${3:-program_files} in
  program_files) installed=$drive_c/Program\ Files/KAKERU folder_page= ;;
  chosen) installed="$drive_c/users/たろう/Programs/KAKERU 1.00"
          folder_page=' /D=C:\users\たろう\Programs\KAKERU 1.00' ;;
  *) fail "unknown folder $3" ;;
esac
shortcut=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/KAKERU.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KAKERU'

# Typed at a command prompt: /D= comes last and unquoted, spaces and all,
# which wine's own quoting of a program's arguments would not leave it.
"$WINE" cmd /c "$(windows_path "$setup") /S$folder_page" >"$work/setup.log" 2>&1 || fail "the installer failed: $(cat "$work/setup.log")"
polls 60 test -f "$installed/Uninstall.exe" ||
  fail "nothing was installed into $installed: $(cd "$drive_c" && find . -name Uninstall.exe)"

# Exactly the zip's files, and the uninstaller.
unpack_zip "$work/unpacked"
expected=$( (cd "$program_dir" && find . -type f; echo ./Uninstall.exe) | LC_ALL=C sort)
got=$(cd "$installed" && find . -type f | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "$installed holds other files than the zip: $(diff <(echo "$expected") <(echo "$got") || true)"
[ -f "$shortcut" ] || fail "no Start-menu entry"
# The entry points at the installed program, with its icon.
# (A shortcut holds its target in UTF-16.)
target=$(windows_path "$installed/KAKERU.exe")
python3 -c 'import sys; held = open(sys.argv[1], "rb").read()
sys.exit(all(sys.argv[2].lower() not in held[at:].decode("utf-16-le", "replace").lower() for at in (0, 1)))' \
  "$shortcut" "$target" || fail "the Start-menu entry does not start $target"
"$WINE" reg query "$uninstall_key" /v UninstallString >"$work/reg.log" 2>&1 ||
  fail "no entry in the list of installed programs"
grep -q 'Uninstall.exe' "$work/reg.log" || fail "the programs list does not name the uninstaller"

# Started from where it was installed, as the Start menu starts it.
first=$(QT_QPA_PLATFORM=offscreen "$probe" answers 1 2>/dev/null)
listens
wine_start "$installed/KAKERU.exe"
waits_for_screen 120 title result:0 || fail "the installed KAKERU.exe did not show its title"
press space "${first:0:1}" "${first:1:1}"
heard_within 30 '1' || fail "the installed KAKERU.exe gave no chime for the right answer $first"
# Closed as a player closes it, before the uninstaller runs.
wine_closes_cleanly

# A file of the user's elsewhere stays.
mine=$drive_c/users/Public/Documents/mine.txt
mkdir -p "$(dirname "$mine")"
echo mine >"$mine"
"$WINE" "$installed/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller failed: $(cat "$work/uninstall.log")"
# The uninstaller runs a copy of itself and returns at once.
polls 60 test ! -e "$installed" || fail "$installed is still there: $(cd "$installed" && find . | head)"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the programs list still names KAKERU"
[ -f "$mine" ] || fail "the uninstaller removed a file it had not installed"
echo "PASS: installed into $target's folder with a Start-menu entry, played from there, and uninstalled cleanly"
