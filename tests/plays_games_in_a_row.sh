#!/usr/bin/env bash
# Whole games in a row, with a sound at every answer, typed with XTest at a
# fixed rate for part of each game; the questions left time out. No key may
# be missed: one lost digit would pair every later digit with the wrong
# question, so each result must show exactly as many correct answers as were
# typed. RSS must not grow from the end of the first game to the end of the
# last (only reported under AddressSanitizer, whose leak check at the
# window's close stands in for the bound). The cases:
#
#   fast  a minute of keys at 1,000 presses a second: three games of 20 s of
#         right answers each. The keys stop 10 s before the game does, so a
#         slow machine (two cores, a sanitizer build) that falls behind the
#         keys for a while still takes every one of them within the game.
#   ten   ten games, each answering for 27 s at 50 keys a second, one answer
#         in four wrong. The keys end less than a question's time before the
#         game does, so no question times out after them.
#
# Which keys answer which questions, and how many questions the time-outs
# draw before the next game, come from the probe, which plays the same
# games on paper.
#
# usage: plays_games_in_a_row.sh KAKERU kakeru_probe fast|ten
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

# games, keys a second, seconds of keys in each game, every how many answers
# one is wrong (0: none)
declare -A cases=(
  [fast]="3 1000 20 0"
  [ten]="10 50 27 4"
)
[ -n "${cases[${3:-}]:-}" ] || { echo "usage: $0 KAKERU kakeru_probe ${!cases[*]}" >&2; exit 2; }
read -r games keys_per_second typing_seconds every_wrong <<<"${cases[$3]}"
# A few times what the allocator's bookkeeping moves; one leaked byte per
# key would be 20 KiB a game.
readonly growth_limit_kib=256

session_begin "$1" "$2"
mapfile -t plan < <("$probe" games "$games" "$keys_per_second" "$typing_seconds" "$every_wrong")
[ ${#plan[@]} -eq "$games" ] || fail "the probe planned ${#plan[@]} games, not $games"
kakeru_shows_its_title
echo "RSS on the title screen: $(kakeru_rss_kib) KiB"

rss=()
typed=0
for game in $(seq "$games"); do
  read -r right keys <<<"${plan[$((game - 1))]}"
  kakeru_type 0 " " >/dev/null || fail "game $game: the window did not answer the Space"
  typing=$(kakeru_type "$keys_per_second" "$keys") || fail "game $game: $typing"
  typed=$((typed + ${#keys}))
  # The game ends some seconds after the last key, later when a busy
  # machine delays the clock's ticks.
  waits_for "result:$right" 60 ||
    fail "game $game: the result does not show $right correct answers; a key was missed"
  rss+=("$(kakeru_rss_kib)")
  echo "game $game: $right of $((${#keys} / 2)) right, RSS ${rss[-1]} KiB; $typing"
  kakeru_returns_to_title
done

echo "RSS in KiB at the end of each game: ${rss[*]}"
checks_rss_growth "${rss[0]}" "${rss[-1]}" $growth_limit_kib "from the end of the first game to the last's"
kakeru_closes_cleanly
echo "PASS: $games whole games in a row, $typed keys at $keys_per_second a second, none missed"
