#!/usr/bin/env bash
# Ten whole games in a row, with sounds, each answering questions for 27 s at
# 50 keys a second, one answer in four wrong; every result must show the
# right count, and RSS must stay steady from the end of the first game to the
# end of the last (only reported under AddressSanitizer, whose leak check at
# the window's close stands in for it). The keys end less than four ticks
# before the game does, so that the last question never times out: a
# time-out would draw one more question and shift the next game's answers.
#
# usage: plays_ten_games.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly games=10
readonly keys_per_second=50
readonly typing_seconds=27
readonly answers_per_game=$((keys_per_second * typing_seconds / 2))
readonly every_wrong=4
readonly wrong_answer=99
readonly growth_limit_kib=256

session_begin "$1" "$2"
kakeru_start
waits_for title 30 || fail "the title screen did not show"

rss=()
asked=0
for game in $(seq $games); do
  keys=
  right=0
  i=0
  while read -r answer; do
    if [ $((++i % every_wrong)) -eq 0 ]; then
      keys+=$wrong_answer
    else
      keys+=$answer
      right=$((right + 1))
    fi
  done < <("$probe" answers $answers_per_game $asked)
  asked=$((asked + answers_per_game))

  kakeru_type 0 " " >/dev/null || fail "game $game: the window did not answer the Space"
  typing=$(kakeru_type $keys_per_second "$keys") || fail "game $game: $typing"
  waits_for "result:$right" 60 || fail "game $game: the result does not show $right correct answers"
  rss+=("$(kakeru_rss_kib)")
  echo "game $game: $right of $answers_per_game right, RSS ${rss[-1]} KiB; $typing"
  kakeru_type 0 " " >/dev/null
  waits_for title 30 || fail "game $game: Space on the result screen did not lead back to the title"
done

echo "RSS in KiB at the end of each game: ${rss[*]}"
checks_rss_growth "${rss[0]}" "${rss[-1]}" $growth_limit_kib "from the end of the first game to the last's"
kakeru_closes_cleanly
echo "PASS: $games whole games in a row"
