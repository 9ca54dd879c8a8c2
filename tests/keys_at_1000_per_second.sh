#!/usr/bin/env bash
# A minute of keys at 1,000 presses a second, with a sound at every answer:
# three games of 20 s of right answers each. No key may be missed: one lost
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
# The game ends 30 s after its Space, never sooner. The keys stop 10 s before
# that, so a slow machine (two cores, a sanitizer build) that falls behind
# the keys for a while still takes every one of them within the game.
readonly typing_seconds=20
readonly answers_per_game=$((keys_per_second * typing_seconds / 2))
readonly games=3
# At level 1 the silent end of a game times out a question every 5 s, and each
# time-out draws one more question (two here, whether the last answer came
# just before or just after the 20th tick).
readonly questions_per_game=$((answers_per_game + (30 - typing_seconds) / 5))
# A few times what the allocator's bookkeeping moves; one leaked byte per
# key would be 20 KiB a game.
readonly growth_limit_kib=256

session_begin "$1" "$2"
kakeru_start
waits_for title 30 || fail "the title screen did not show"
echo "RSS on the title screen: $(kakeru_rss_kib) KiB"

rss=()
for game in $(seq $games); do
  keys=$(answer_keys $answers_per_game $(((game - 1) * questions_per_game)))
  kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
  typing=$(kakeru_type $keys_per_second "$keys") || fail "game $game: $typing"
  echo "game $game: $typing"
  # The game ends about ten seconds after the last key, later when a busy
  # machine delays the clock's ticks.
  waits_for "result:$answers_per_game" 60 ||
    fail "game $game: the result does not show $answers_per_game correct answers; a key was missed"
  rss+=("$(kakeru_rss_kib)")
  echo "game $game: RSS at the result: ${rss[-1]} KiB"
  kakeru_type 0 " " >/dev/null
  waits_for title 30 || fail "Space on the result screen did not lead back to the title"
done

checks_rss_growth "${rss[0]}" "${rss[-1]}" $growth_limit_kib "from the end of the first game to the last's"
kakeru_closes_cleanly
echo "PASS: $((games * answers_per_game * 2)) keys at $keys_per_second a second, none missed"
