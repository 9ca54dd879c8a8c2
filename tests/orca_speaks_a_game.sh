#!/usr/bin/env bash
# A game played by ear: the real screen reader, orca, listens to KAKERU
# through the accessibility bus, and what it decides to say (each utterance
# is a SPEECH OUTPUT line of its debug log, written before it is handed to
# speech-dispatcher) is judged by orca_heard.py: the title's key, the first
# question soon after Space, the next one soon after each answer, the time
# left a few times only, the result, and then the about box's name and
# version as it opens.
#
# usage: orca_speaks_a_game.sh KAKERU kakeru_probe LOCALE
# LOCALE is the locale orca and KAKERU run in (ja_JP.UTF-8, C.UTF-8). One the
# system lacks is compiled for this test alone, into its own folder.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/xvfb_session.sh"
source "$here/accessibility_bus.sh"

readonly answered=3 # questions answered right, then the clock runs out

session_begin "$1" "$2"
locale=$3
if ! locale -a | grep -qix "$(sed 's/UTF-8$/utf8/I' <<<"$locale")"; then
  mkdir -p "$work/locale"
  localedef -i "${locale%%.*}" -f UTF-8 "$work/locale/$locale" 2>"$work/localedef.log" ||
    fail "cannot compile the locale $locale: $(cat "$work/localedef.log")"
  export LOCPATH=$work/locale
fi
export LC_ALL=$locale LANG=$locale
accessibility_bus_start
# As on a player's desktop: KAKERU turns to the accessibility bus by itself,
# since a screen reader runs when it starts.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON

# A fresh user for orca: its settings start from the defaults, on no other
# user's sound or speech.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"

# speech-dispatcher in the foreground, on a socket of this test's own, into
# ALSA's null device. Nothing may start another one out of sight of the test.
cp -r /etc/speech-dispatcher "$work/speechd"
printf 'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n' >>"$work/speechd/speechd.conf"
starts_group speechd speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
  --socket-path "$work/speechd.sock" --config-dir "$work/speechd" --log-dir "$work" \
  >"$work/speechd.out" 2>&1
session_pids+=($speechd)
export SPEECHD_ADDRESS="unix_socket:$work/speechd.sock" SPEECHD_CMD=/bin/false
polls_until 30 test -S "$work/speechd.sock" || fail "speech-dispatcher did not start: $(cat "$work/speechd.out")"

# Orca will not start beside any other orca of the same user, even one on
# another display and bus, as another test's may be; it looks for them with
# pgrep, which here looks in orca's own process group only. (Nor is it ever
# started with --replace, which kills every other orca of the user.)
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec /usr/bin/pgrep --pgroup 0 "$@"\n' >"$work/bin/pgrep"
chmod +x "$work/bin/pgrep"
speech=$work/speech.log
touch "$speech"
PATH=$work/bin:$PATH starts_group orca_group /usr/bin/python3 "$here/orca_log.py" "$speech" "$work/orca.log" \
  >"$work/orca.out" 2>&1
end_orca() {
  signals_group TERM "$orca_group" || true
  accessibility_end
}
at_exit end_orca
orca_fail() {
  echo "orca said:" >&2
  sed 's/^/  /' "$speech" >&2
  fail "$*"
}

# heard_since MS TEXT: whether orca has said TEXT at MS (wall clock) or later.
heard_since() {
  awk -v since="$1" -v text="$2" '$1 >= since && index($0, text) { found = 1 } END { exit !found }' "$speech"
}
# Orca says it is on as soon as it listens to the bus.
polls_until 60 grep -q 'SPEECH OUTPUT' "$speech" || orca_fail "orca did not start: $(cat "$work/orca.out")"

events=$work/events.log
kakeru_start
caption=$("$probe" caption)
# Orca saying the window's title is the sign that it follows KAKERU.
polls_until --while-runs "$kakeru_pid" 30 heard_since 0 "$caption" || orca_fail "orca did not say the window's title"
echo "$(now_ms) title" >>"$events"
polls_until --while-runs "$kakeru_pid" 30 heard_since 0 "スペースキー" || orca_fail "the title's key was not said"

echo "$(now_ms) space" >>"$events"
kakeru_type 0 ' '
for ((i = 0; i < answered; i++)); do
  keys=$(answer_keys 1 "$i")
  polls_until --while-runs "$kakeru_pid" 10 heard_since "$(tail -n 1 "$events" | cut -d' ' -f1)" 'かける' ||
    orca_fail "no question was said after the last key"
  echo "$(now_ms) answer $keys" >>"$events"
  kakeru_type 0 "$keys"
done
polls_until --while-runs "$kakeru_pid" 60 heard_since 0 '正解数' || orca_fail "the result was not said"
echo "$(now_ms) space" >>"$events"
kakeru_type 0 ' '
polls_until --while-runs "$kakeru_pid" 10 heard_since "$(tail -n 1 "$events" | cut -d' ' -f1)" 'スペースキー' ||
  orca_fail "the title's key was not said again after the result"

echo "$(now_ms) about" >>"$events"
/usr/bin/python3 "$here/at_spi_about_box.py" "$caption" --open-only || orca_fail "the about box did not open"
polls_until --while-runs "$kakeru_pid" 10 heard_since "$(tail -n 1 "$events" | cut -d' ' -f1)" 'Version' ||
  orca_fail "the about box's version was not said"

/usr/bin/python3 "$here/orca_heard.py" "$speech" "$events" || orca_fail "orca did not say the game as it should"
kakeru_closes_cleanly
