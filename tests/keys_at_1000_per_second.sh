#!/usr/bin/env bash
# A minute of keys at 1,000 presses a second, with a sound at every answer:
# two games of 29 s of right answers each. No key may be missed: one lost
# digit would pair every later digit with the wrong question, so the result
# must show exactly as many correct answers as were typed. Memory must not
# grow from the end of the first game to the end of the second.
#
# usage: keys_at_1000_per_second.sh KAKERU kakeru_probe
# Under AddressSanitizer RSS is only reported; the sanitizer's own leak
# check at the window's close stands in for the bound.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly keys_per_second=1000
# The game ends 30 s after its Space, never sooner; the last keys are sent a
# second before that.
readonly typing_seconds=29
readonly answers_per_game=$((keys_per_second * typing_seconds / 2))
readonly games=2
# A few times what the allocator's bookkeeping moves; one leaked byte per
# key would be 29 KiB a game.
readonly growth_limit_kib=256

session_begin "$1" "$2"
kakeru_start
waits_for title 10 || fail "the title screen did not show"
echo "RSS on the title screen: $(kakeru_rss_kib) KiB"

rss=()
for game in $(seq $games); do
  keys=$(answer_keys $answers_per_game $(((game - 1) * answers_per_game)))
  kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
  typing=$(kakeru_type $keys_per_second "$keys") || fail "game $game: $typing"
  echo "game $game: $typing"
  waits_for "result:$answers_per_game" 10 ||
    fail "game $game: the result does not show $answers_per_game correct answers; a key was missed"
  rss+=("$(kakeru_rss_kib)")
  echo "game $game: RSS at the result: ${rss[-1]} KiB"
  kakeru_type 0 " " >/dev/null
  waits_for title 10 || fail "Space on the result screen did not lead back to the title"
done

checks_rss_growth "${rss[0]}" "${rss[-1]}" $growth_limit_kib "from the end of the first game to the last's"
kakeru_closes_cleanly
echo "PASS: $((games * answers_per_game * 2)) keys at $keys_per_second a second, none missed"
