# Sourced by the Windows end-to-end tests: a private Xvfb, a fresh wine
# prefix, KAKERU.exe as scripts/windows-build.sh packs it, started under
# wine, typed into with real X key events and looked at.
#
#   wine_session_begin WINDOWS_BUILD TOOLS_DIR   before anything else; exits
#                         77 (skipped) when WINDOWS_BUILD holds no zip
#   unpack_zip FOLDER     unpacks the zip there; sets program_dir
#   wine_start EXE [DIR]  starts EXE under wine in DIR (default: EXE's folder)
#                         and waits for its window; sets window
#   press KEY...          sends X key events, as xdotool names them
#   about_opens           opens the about box from the help menu and waits
#                         for it; sets about, its window (about_window: whether
#                         it shows now)
#   wine_closes HOW       closes KAKERU's window as a player does: alt+F4,
#                         or close_box (the window manager's WM_DELETE_WINDOW,
#                         which wine turns into the close box's WM_CLOSE;
#                         needs $probe)
#   wine_ends_within SECONDS
#                         polls until KAKERU.exe has ended
#   wine_closes_cleanly   Alt+F4, and KAKERU.exe must end; one that does not
#                         is shown and ended, and the test fails
#   waits_for_screen SECONDS SCREEN [OTHER...]
#                         polls until the window resembles SCREEN more than
#                         any OTHER (kakeru_windows_judge screen)
#   shoot NAME            keeps a picture of the window (KAKERU_SCREENSHOTS)
#   listens               sends SDL's disk driver into a FIFO whose reader
#                         keeps every opening of the device in $heard
#   heard_within SECONDS EXPECTED   polls until the sounds heard are EXPECTED
#   fail MESSAGE          says why, with wine's output; exit 1
#
# Every wait polls until a deadline that only a hung program misses: on two
# busy cores wine may take many seconds to start or to answer.

source "$(dirname "${BASH_SOURCE[0]}")/../../testing/xvfb.sh"

WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || [ ! -x /usr/lib/wine/wine64 ] || WINE=/usr/lib/wine/wine64
WINESERVER=$(dirname "${WINE:-/usr/lib/wine/wine64}")/wineserver
# The caption that KAKERU's window carries.
readonly kakeru_caption='モグタロウの　カケルドン'

# The process groups of the session (see starts_group), ended with it.
session_pids=()
wine_session_end() {
  local group
  [ -z "${WINEPREFIX:-}" ] || "$WINESERVER" -k 2>/dev/null || true
  for group in "${session_pids[@]}"; do signals_group TERM "$group" || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/wine.log" ] && sed 's/^/  wine: /' "$work/wine.log" >&2
  exit 1
}

wine_session_begin() {
  windows_build=$1
  tools=$2
  zip=$(ls "$windows_build"/KAKERU-*-windows-x64.zip 2>/dev/null | head -n 1 || true)
  if [ -z "$zip" ]; then
    echo "SKIP: no Windows build in $windows_build (bash scripts/windows-build.sh makes it)" >&2
    exit 77
  fi
  if [ -z "$WINE" ]; then
    echo "SKIP: no wine64 here (install wine64)" >&2
    exit 77
  fi
  setup=${zip%.zip}-setup.exe
  # In the build tree rather than in /tmp, which may be a small tmpfs: a
  # prefix takes about 700 MB.
  work=$(mktemp -d "$PWD/wine-session-XXXXXX")
  at_exit wine_session_end
  xvfb_start "$work" 1024x768x24 || fail "no X server for the test"
  session_pids+=($xvfb_pid)
  export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
  # No Mono or Gecko to fetch, and no menu entries written to this machine's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export SDL_AUDIODRIVER=dummy
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  local started=$SECONDS
  mkdir "$WINEPREFIX"
  # One server for the whole test, started apart from the programs.
  "$WINESERVER" --persistent >/dev/null 2>&1 || fail "wineserver did not start"
  "$WINE" wineboot --init >"$work/wineboot.log" 2>&1 ||
    { cat "$work/wineboot.log" >&2; fail "wine could not make its prefix"; }
  echo "wine prefix made in $((SECONDS - started)) s"
}

unpack_zip() {
  mkdir -p "$1"
  (cd "$1" && unzip -q "$zip") || fail "the zip did not unpack"
  program_dir=$1/$(basename "$zip" .zip)
}

# The Windows path of a file or folder of this machine.
windows_path() {
  "$WINE" winepath -w "$1" 2>/dev/null
}

wine_start() {
  local exe=$1 folder=${2:-$(dirname "$1")}
  starts_group wine_pid env -C "$folder" "$WINE" "$exe" >"$work/wine.log" 2>&1
  session_pids+=($wine_pid)
  local found
  found=$(timeout 120 xdotool search --sync --onlyvisible --all --name "^${kakeru_caption}\$") ||
    fail "no visible KAKERU window"
  window=${found%%$'\n'*}
  # There is no window manager to give it the focus.
  xdotool windowfocus --sync "$window"
}

wine_alive() {
  process_runs "$wine_pid"
}

press() {
  xdotool key --delay 20 "$@"
}

about_opens() {
  xdotool mousemove --window "$window" 73 11 click 1
  press Down Return
  polls 30 about_window
}

about_window() {
  local all id
  all=$(xdotool search --onlyvisible --all --name "^${kakeru_caption}\$" 2>/dev/null) || return 1
  for id in $all; do
    [ "$id" = "$window" ] || { about=$id; return 0; }
  done
  return 1
}

wine_closes() {
  case $1 in
    alt+F4) xdotool windowfocus --sync "$window" key alt+F4 ;;
    close_box) "$probe" close "$window" ;;
    *) fail "no way to close a window called $1" ;;
  esac
}

wine_ends_within() {
  polls_until "$1" not process_runs "$wine_pid"
}

wine_closes_cleanly() {
  wine_closes alt+F4
  if ! wine_ends_within 30; then
    process_ends_within 0 "$wine_pid" KAKERU.exe || true
    fail "KAKERU.exe did not end within 30 s of Alt+F4"
  fi
  wait "$wine_pid" 2>/dev/null || true
}

shot_of_window() {
  import -window "$window" "$1" 2>/dev/null
}

waits_for_screen() {
  local deadline=$((SECONDS + $1))
  shift
  until shot_of_window "$work/now.png" &&
        "$tools/kakeru_windows_judge" screen "$work/now.png" "$@" >"$work/likeness.txt" 2>&1; do
    if [ $SECONDS -ge $deadline ] || ! wine_alive; then
      sed 's/^/  /' "$work/likeness.txt" >&2
      [ -z "${KAKERU_SCREENSHOTS:-}" ] || cp "$work/now.png" "$KAKERU_SCREENSHOTS/windows-not-$1.png"
      return 1
    fi
    sleep 0.2
  done
  sed 's/^/  /' "$work/likeness.txt"
}

shoot() {
  [ -n "${KAKERU_SCREENSHOTS:-}" ] && shot_of_window "$KAKERU_SCREENSHOTS/windows-$1.png"
  return 0
}

# SDL's disk driver truncates its file at each opening of the device, and
# chime.dll closes the device after a quiet time: through a FIFO, one
# reader appends every opening to one recording. It holds the FIFO open for
# writing too, so that it never sees an end, and an opening never finds
# the FIFO without a reader.
listens() {
  fifo=$work/sound.fifo
  heard=$work/heard.raw
  mkfifo "$fifo"
  : >"$heard"
  local reader
  starts_group reader cat <>"$fifo" >>"$heard"
  session_pids+=($reader)
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE
  SDL_DISKAUDIOFILE=$(windows_path "$fifo")
}

# sounds_heard [--mid-sound] FILE: the sounds in a recording, "1" for the chime and "2"
# for the buzz, cut-off marks left out; fails on anything but those.
sounds_heard() {
  local said
  said=$("$tools/kakeru_heard_on_disk" "$@") || { echo "$said" >&2; return 1; }
  said=$(sed -n 's/^heard: //p' <<<"$said")
  [ "$said" = nothing ] && said=
  echo "${said//\'/}"
}

# heard_within SECONDS PATTERN [FROM]: polls until the sounds heard (from
# byte FROM of the recording on, default all of them, leaving out the end
# of a sound that FROM cuts into) match PATTERN, an
# extended regular expression over the whole line.
heard_within() {
  local deadline=$((SECONDS + $1)) pattern=$2 from=${3:-0} said
  local part=$work/heard-part.raw
  # From a whole sample on.
  local mid=()
  [ "$from" -eq 0 ] || mid=(--mid-sound)
  until tail -c +$((from / 2 * 2 + 1)) "$heard" >"$part" &&
        said=$(sounds_heard "${mid[@]}" "$part" 2>"$work/heard.err") && [[ $said =~ ^($pattern)$ ]]; do
    if [ $SECONDS -ge $deadline ]; then
      echo "  heard: ${said:-nothing} $(cat "$work/heard.err")" >&2
      return 1
    fi
    sleep 0.2
  done
  echo "heard: $said"
}

# polls SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS pass.
polls() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
