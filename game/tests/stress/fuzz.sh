#!/usr/bin/env bash
# Fuzzes the game logic for a bounded time, keeping the corpus between runs.
# libFuzzer reports every new input it keeps; the whole log is shown only
# when a rule breaks, its closing figures otherwise.
#
# usage: fuzz.sh FUZZER WORK_DIR SECONDS
set -euo pipefail

fuzzer=$1 work=$2 seconds=$3
mkdir -p "$work/corpus"
log=$work/fuzz.log
# The fuzzer takes all the time it is given on one core; niced, it leaves the
# tests that run beside it the machine when the machine is small.
if ! nice -n 10 "$fuzzer" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" 2>"$log"; then
  cat "$log"
  exit 1
fi
tail -n 8 "$log"
