# Sourced by every script that needs an X server of its own: the end-to-end
# tests, the package checks, the benchmarks and their smoke test.
#
#   xvfb_start FOLDER [SCREEN]   starts a private Xvfb (SCREEN such as
#                                800x600x24; 1024x768x24 if not given), keeps
#                                its log and display number in FOLDER, sets
#                                xvfb_pid (its process group) and exports DISPLAY. Returns 1, with
#                                the server's log on stderr, if it did not start.

source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

xvfb_start() {
  local folder=$1 screen=${2:-1024x768x24}
  # -noreset: Xvfb would otherwise reset its keyboard layout whenever its
  # last client leaves, as between two starts of the program.
  # -displayfd: the server picks a free display, so that runs may go side by side.
  starts_group xvfb_pid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" \
    3>"$folder/display" 2>"$folder/xvfb.log"
  # A deadline that only a hung server misses, however busy the machine: with
  # dozens of tests starting side by side, a start has been seen to take
  # over 30 s. A slow start is said, so that a slow machine shows as one.
  local started=$SECONDS
  if ! polls_until --while-runs "$xvfb_pid" 90 test -s "$folder/display"; then
    echo "Xvfb did not start within $((SECONDS - started)) s: $(cat "$folder/xvfb.log")" >&2
    return 1
  fi
  [ $((SECONDS - started)) -lt 10 ] || echo "Xvfb took $((SECONDS - started)) s to start" >&2
  export DISPLAY=":$(head -n 1 "$folder/display")"
}
