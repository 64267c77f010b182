#!/usr/bin/env bash
# Runs a command as a Qt program on a private X server with the openbox window manager,
# and with the picom compositor when the first argument is --compositor. Xvfb -displayfd
# picks a free display, so runs in parallel each get their own. Everything started here
# ends with the command.
set -euo pipefail
compositor=false
if [[ "${1-}" == "--compositor" ]]; then
  compositor=true
  shift
fi

folder=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$folder"
}
trap cleanup EXIT

# Waits up to five seconds for a command to succeed.
wait_for() {
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.05
  done
  echo "with-x-session: gave up waiting for: $*" >&2
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
pids+=($!)
wait_for grep -q . "$folder/display"
export DISPLAY=":$(head -n1 "$folder/display")"

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

if $compositor; then
  picom --backend xrender >/dev/null 2>&1 &
  pids+=($!)
  wait_for sh -c 'xwininfo -root -children | grep -q "\"picom\""'
fi

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# Keeps Qt away from the person's session bus (and its accessibility and portal services).
export DBUS_SESSION_BUS_ADDRESS=disabled:
status=0
"$@" || status=$?
exit "$status"
