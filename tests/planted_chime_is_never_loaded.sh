#!/usr/bin/env bash
# A libchime.so in the folder KAKERU is started from is never loaded: the
# planted library leaves a mark file when its load-time code runs, and after
# a question is answered from a copy of KAKERU with no libchime of its own,
# there must be no mark. The same library beside the program must leave one,
# or the mark proves nothing.
#
# usage: planted_chime_is_never_loaded.sh KAKERU kakeru_probe PLANTED_LIBRARY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

session_begin "$1" "$2"
planted=$3
export KAKERU_PLANTED_MARK=$work/mark

# answers_one_question_in FOLDER: starts KAKERU there, asks for one sound, ends it.
answers_one_question_in() {
  kakeru_shows_its_title "$1"
  kakeru_answers 1
  kakeru_closes_cleanly
}

original=$kakeru
kakeru_alone "$work/alone"
mkdir "$work/cwd"
cp "$planted" "$work/cwd/libchime.so"
answers_one_question_in "$work/cwd"
[ ! -e "$KAKERU_PLANTED_MARK" ] || fail "the libchime.so in the working folder was loaded"
grep -q '^KAKERU: cannot load the sound library libchime\.so' "$work/kakeru.log" ||
  fail "no message about the missing library"

kakeru=$original
kakeru_alone "$work/beside"
cp "$planted" "$work/beside/bin/libchime.so"
answers_one_question_in "$work/cwd"
[ -e "$KAKERU_PLANTED_MARK" ] || fail "the planted library leaves no mark even when loaded beside KAKERU"
echo "PASS: the libchime.so in the working folder was not loaded"
