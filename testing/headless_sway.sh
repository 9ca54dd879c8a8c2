# Sourced by every script that needs a Wayland compositor of its own: the
# Wayland end-to-end tests, the benchmarks and their smoke test. Needs no
# screen, GPU or input device.
#
#   headless_sway_start FOLDER LOG   starts sway with FOLDER (an empty folder
#                                    of its own, mode 0700) as its runtime
#                                    folder and waits for its sockets; sets
#                                    sway_pid (its process group),
#                                    WAYLAND_DISPLAY and SWAYSOCK, or says
#                                    why not and returns 1
#
# sway refuses to run as root, so under root it runs as nobody: FOLDER
# becomes nobody's, and every folder above it must let nobody through.

source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

readonly headless_sway_start_seconds=60

headless_sway_config() {
  cat "$(dirname "${BASH_SOURCE[0]}")/headless_sway.config"
}

headless_sway_start() {
  local folder=$1 log=$2
  local as_user=()
  headless_sway_config >"$folder/config"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$folder"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  # headless: no screen; pixman: draws without EGL; no libinput devices: the
  # only keyboard is one that a client plugs in.
  starts_group sway_pid env -i PATH="$PATH" HOME="$folder" XDG_RUNTIME_DIR="$folder" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$folder/config" >"$log" 2>&1
  headless_sway_socket= headless_sway_ipc=
  if ! polls_until --while-runs "$sway_pid" $headless_sway_start_seconds headless_sway_sockets "$folder"; then
    if process_runs "$sway_pid"; then
      echo "sway made no sockets within $headless_sway_start_seconds s" >&2
    else
      echo "sway did not start: $(tail -5 "$log")" >&2
    fi
    return 1
  fi
  export WAYLAND_DISPLAY=$headless_sway_socket SWAYSOCK=$headless_sway_ipc
}

# headless_sway_sockets FOLDER: whether sway has made both its sockets there,
# left in headless_sway_socket and headless_sway_ipc.
headless_sway_sockets() {
  headless_sway_socket=$(find "$1" -maxdepth 1 -name 'wayland-*' -type s -print -quit)
  headless_sway_ipc=$(find "$1" -maxdepth 1 -name 'sway-ipc.*.sock' -type s -print -quit)
  [ -n "$headless_sway_socket" ] && [ -n "$headless_sway_ipc" ]
}
