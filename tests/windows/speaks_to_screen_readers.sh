#!/usr/bin/env bash
# A game of KAKERU.exe heard as a Windows screen reader (NVDA, Narrator)
# hears it: through UI Automation's notifications. wine's own
# uiautomationcore.dll has no notifications; a stand-in built here
# (uia_stand_in.cpp) takes its place in the prefix's system folder and
# records each notification's words, kind and processing and the window it
# was raised on. The words are judged as the orca test judges what orca
# says (tests/orca_heard.py): the title's key, the first question soon after
# Space, the next one soon after each answer, the result, and the title's
# key again; and here, where every notification is recorded, the time left
# exactly at 10 and at 5 seconds. Each is a notification of the main
# window, of kind Other, processed "important, most recent".
#
# usage: speaks_to_screen_readers.sh TOOLS_DIR kakeru_probe   (KAKERU_WINDOWS_BUILD)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/wine_session.sh"

readonly answered=3 # questions answered right, then the clock runs out
readonly kind_other=4 important_most_recent=1

wine_session_begin "${KAKERU_WINDOWS_BUILD:-}" "$1"
probe=$2
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "SKIP: no $compiler to build the stand-in uiautomationcore.dll" >&2; exit 77; }
"$compiler" -shared -static -O1 -o "$WINEPREFIX/drive_c/windows/system32/uiautomationcore.dll" \
  "$here/uia_stand_in.cpp" -luuid || fail "the stand-in uiautomationcore.dll did not build"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;uiautomationcore=n"
record=$work/notifications.txt
: >"$record"
KAKERU_UIA_RECORD=$(windows_path "$record")
export KAKERU_UIA_RECORD
events=$work/events.txt
event() { echo "$(now_ms) $*" >>"$events"; }

# said_since MS PATTERN: the words of the first notification from MS on that
# match PATTERN; fails while there is none.
said_since() {
  awk -F'\t' -v since="$1" -v pattern="$2" 'int($1) >= since && $2 ~ pattern { print $2; found = 1; exit }
                                           END { exit !found }' "$record"
}
# waits_to_hear MS PATTERN: polls until said_since finds it; leaves it in heard.
waits_to_hear() {
  local deadline=$((SECONDS + 30))
  until heard=$(said_since "$1" "$2"); do
    [ $SECONDS -lt $deadline ] && wine_alive || return 1
    sleep 0.1
  done
}

unpack_zip "$work/unpacked"
wine_start "$program_dir/KAKERU.exe"
waits_for_screen 120 title result:0 || fail "the title screen did not show"
event title
waits_to_hear 0 'スペースキー' || fail "the title's key was never said"

since=$(now_ms)
event space
press space
for ((question = 1; question <= answered; question++)); do
  waits_to_hear "$since" ' かける ' || fail "no question was said after key $question"
  [ $question -gt 1 ] || [ "$heard" = '8 かける 2' ] || fail "the first question was said \"$heard\", not \"8 かける 2\""
  read -r a _ b <<<"$heard"
  digits=$(printf '%02d' $((a * b)))
  since=$(now_ms)
  event answer "$digits"
  press "${digits:0:1}" "${digits:1:1}"
done
waits_for_screen 60 "result:$answered" result:$((answered - 1)) || fail "no result screen with $answered right answers"
waits_to_hear "$since" '正解数' || fail "the result was not said"
since=$(now_ms)
event space
press space
waits_for_screen 30 title "result:$answered" || fail "Space on the result screen did not lead back to the title"
waits_to_hear "$since" 'スペースキー' || fail "the title's key was not said when it came back"
wine_closes_cleanly

# What orca_heard.py reads: the time and the words.
cut -f2 "$record" | paste -d' ' <(cut -d' ' -f1 "$record") - >"$work/speech.log"
sed 's/^/  heard: /' "$record"
python3 "$here/../orca_heard.py" "$work/speech.log" "$events" || fail "the notifications were not what a player must hear"
time_left=$(cut -f2 "$record" | grep -o '残り [0-9]*秒' | paste -sd'|' -)
[ "$time_left" = '残り 10秒|残り 5秒' ] || fail "the time left was said as '$time_left', not at 10 and at 5 seconds only"
others=$(awk -F'\t' -v kind=$kind_other -v processing=$important_most_recent -v caption="$kakeru_caption" '
  { split($1, f, " "); if (f[2] != kind || f[3] != processing || substr($1, length(f[1] f[2] f[3] f[4]) + 5) != caption) print }' "$record")
[ -z "$others" ] || fail "notifications not of kind Other, processed important-most-recent, on the main window: $others"
echo "PASS: a game heard through UI Automation's notifications: the title, each question, the time left at 10 and 5 s, the result"
