#!/usr/bin/env bash
# Runs a command in a private headless Wayland session with XWayland: sway, kwin or mutter
# (the first argument), on one 1280x800 output, in a runtime folder of its own, so runs in
# parallel each get their own. The command gets:
#   WAYLAND_DISPLAY          the compositor's socket, as an absolute path (so the command may
#                            use another XDG_RUNTIME_DIR)
#   DISPLAY, XAUTHORITY      the compositor's XWayland
#   DBUS_SESSION_BUS_ADDRESS the session's bus (the compositor's own for kwin and mutter)
#   WAYLAND_COMPOSITOR       sway, kwin or mutter
#   WAYLAND_SESSION_FOLDER   where wayland-session.sh keeps what it starts
#   WAYLAND_SESSION          the path of wayland-session.sh
#   WAYLAND_SESSION_HELPER   the path of wayland-session-helper, when given with --helper
#   SWAYSOCK                 sway's IPC socket (sway only)
# wayland-session.sh drives the session (key events, a native window, screenshots).
# sway refuses to run as root: it runs as the unprivileged user "nobody", and lets root's X
# clients into its XWayland. kwin_wayland carries a file capability that a container may not
# grant: a copy without it runs. Everything started here ends with the command.
set -euo pipefail
if [[ "${1:-}" == --helper ]]; then
  export WAYLAND_SESSION_HELPER=$2
  shift 2
fi
compositor=${1:?usage: with-wayland-session.sh [--helper PATH] sway|kwin|mutter command...}
shift
case "$compositor" in
  sway | kwin | mutter) ;;
  *) echo "with-wayland-session: unknown compositor: $compositor" >&2; exit 2 ;;
esac

folder=$(mktemp -d)
chmod 755 "$folder"
runtime="$folder/run"
mkdir -m 700 "$runtime"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "${pids[i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  # What the session started (native windows) and what it left.
  if [[ -s "$folder/started" ]]; then
    xargs -r kill -KILL <"$folder/started" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap cleanup EXIT

# Waits up to twenty seconds (a busy machine) for a command to succeed.
wait_for() {
  for _ in $(seq 400); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.05
  done
  echo "with-wayland-session: gave up waiting for: $*" >&2
  [[ -f "$folder/compositor.log" ]] && tail -n 20 "$folder/compositor.log" >&2
  return 1
}

# The X server's sockets' folder: made here as the X servers expect it (root's, sticky),
# before an unprivileged compositor makes it its own.
if [[ ! -d /tmp/.X11-unix ]]; then
  mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true
fi

# XWayland, once the compositor has started it as its child: its display and authority file.
xwayland_of() {
  local xwayland
  xwayland=$(pgrep -P "$1" -x Xwayland | head -n1) || return 1
  tr '\0' '\n' <"/proc/$xwayland/cmdline" >"$folder/xwayland"
  grep -q '^:[0-9]*$' "$folder/xwayland"
}

# Starts a compositor on a session bus of its own, NAME being its process name, with the
# environment's ASSIGNMENTS and its COMMAND; waits for its XWayland and takes its bus.
start_on_own_bus() {
  local name=$1
  shift
  "${session_env[@]}" dbus-run-session --dbus-daemon=dbus-daemon -- \
    sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus"; exec env "$@"' "$folder" "$@" >"$folder/compositor.log" 2>&1 &
  pids+=($!)
  wait_for pgrep -P "${pids[-1]}" -x "$name"
  pids+=("$(pgrep -P "${pids[-1]}" -x "$name")")
  wait_for xwayland_of "${pids[-1]}"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$folder/bus")
}

session_env=(env -i PATH="$PATH" HOME="$folder/home" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8)
mkdir -p "$folder/home"
case "$compositor" in
  sway)
    nobody=$(id -u nobody)
    chown "$nobody" "$runtime" "$folder/home"
    cat >"$folder/sway.config" <<'EOF'
xwayland force
output HEADLESS-1 resolution 1280x800 position 0 0
default_border none
EOF
    run_as=()
    if [[ $(id -u) -eq 0 ]]; then
      run_as=(setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups)
    fi
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$folder/bus" 5>"$folder/bus-pid"
    pids+=("$(head -n1 "$folder/bus-pid")")
    "${run_as[@]}" "${session_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
      sway -c "$folder/sway.config" >"$folder/compositor.log" 2>&1 &
    pids+=($!)
    wait_for sh -c "ls '$runtime'/sway-ipc.*.sock"
    export SWAYSOCK
    SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$folder/bus")
    export XAUTHORITY=""
    # sway's XWayland is not its child: a command that sway starts tells its display. XWayland
    # runs as "nobody" too: root's X clients need its leave.
    printf '#!/bin/sh\nxhost +si:localuser:root >/dev/null && echo "$DISPLAY" >"%s/display"\n' "$runtime" >"$folder/tell-display"
    chmod 755 "$folder/tell-display"
    wait_for sh -c "swaymsg exec '$folder/tell-display' && sleep 0.2 && grep -q '^:[0-9]' '$runtime/display'"
    printf 'Xwayland\n%s\n' "$(cat "$runtime/display")" >"$folder/xwayland"
    ;;
  kwin)
    cp /usr/bin/kwin_wayland "$folder/kwin_wayland"
    start_on_own_bus kwin_wayland KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
      "$folder/kwin_wayland" --virtual --xwayland --width 1280 --height 800 --socket wayland-0
    export XAUTHORITY=""
    ;;
  mutter)
    start_on_own_bus mutter mutter --headless --virtual-monitor 1280x800 --wayland --wayland-display=wayland-0
    export XAUTHORITY
    XAUTHORITY=$(sed -n '/^-auth$/{n;p}' "$folder/xwayland")
    ;;
esac

export DISPLAY
DISPLAY=$(sed -n 2p "$folder/xwayland")
wait_for xdpyinfo
# The compositor's socket: the first free name, wayland-0 or wayland-1 (sway).
export WAYLAND_DISPLAY=""
for socket in "$runtime"/wayland-*; do
  if [[ -S "$socket" ]]; then
    WAYLAND_DISPLAY=$socket
    break
  fi
done
if [[ -z "$WAYLAND_DISPLAY" ]]; then
  echo "with-wayland-session: $compositor made no Wayland socket" >&2
  exit 1
fi
export XDG_RUNTIME_DIR="$runtime" WAYLAND_COMPOSITOR="$compositor" WAYLAND_SESSION_FOLDER="$folder"
export WAYLAND_SESSION
WAYLAND_SESSION="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wayland-session.sh"
# On mutter a remote desktop session that ends takes the focus from every window: one session
# serves the key events and clicks of the whole session (wayland-session.sh writes to it).
if [[ "$compositor" == mutter && -n "${WAYLAND_SESSION_HELPER:-}" ]]; then
  mkfifo "$folder/input" "$folder/input-done"
  coproc INPUT { exec "$WAYLAND_SESSION_HELPER" serve-input "$folder"; }
  pids+=("$INPUT_PID")
  read -r ready <&"${INPUT[0]}" || true
  [[ "${ready:-}" == ready ]] || { echo "with-wayland-session: mutter's remote desktop serves no input" >&2; exit 1; }
fi
status=0
"$@" || status=$?
exit "$status"
