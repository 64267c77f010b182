#!/usr/bin/env bash
# Runs a command as a Qt program on a private X server with a window manager (openbox, or
# the one named by --wm: openbox, xfwm4 or fluxbox), and with a compositor when --compositor
# is given (picom; xfwm4's own compositor under xfwm4). The screen is 1280x800 unless
# --screen gives another size (WIDTHxHEIGHT). Xvfb -displayfd picks a free display,
# so runs in parallel each get their own. The window manager keeps its settings in a private
# home folder, and xfwm4 gets a private D-Bus session for its settings service. Everything
# started here ends with the command. WINDOW_MANAGER and COMPOSITOR tell the command what runs.
set -euo pipefail
compositor=false
wm=openbox
screen=1280x800
while [[ $# -gt 0 ]]; do
  case "$1" in
    --compositor) compositor=true; shift ;;
    --wm) wm="$2"; shift 2 ;;
    --screen) screen="$2"; shift 2 ;;
    *) break ;;
  esac
done
case "$wm" in
  openbox | xfwm4 | fluxbox) ;;
  *) echo "with-x-session: unknown window manager: $wm" >&2; exit 2 ;;
esac
if [[ ! "$screen" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "with-x-session: the screen size is WIDTHxHEIGHT, not: $screen" >&2
  exit 2
fi

folder=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    # Some window managers (fluxbox) may not end on a plain request.
    for _ in $(seq 50); do
      [[ "$(ps -o stat= -p "${pids[i]}" 2>/dev/null)" == [^Z]* ]] || break
      sleep 0.1
    done
    kill -KILL "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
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
  echo "with-x-session: gave up waiting for: $*" >&2
  return 1
}

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
pids+=($!)
wait_for grep -q . "$folder/display"
export DISPLAY=":$(head -n1 "$folder/display")"

home="$folder/home"
mkdir -p "$home"
wm_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" NO_AT_BRIDGE=1)
case "$wm" in
  openbox)
    "${wm_env[@]}" openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    ;;
  fluxbox)
    # Without its toolbar, which would take room from the screen's work area.
    mkdir -p "$home/.fluxbox"
    echo "session.screen0.toolbar.visible: false" >"$home/.fluxbox/init"
    "${wm_env[@]}" fluxbox >/dev/null 2>&1 &
    pids+=($!)
    ;;
  xfwm4)
    # xfwm4 reads its settings from the xfconf service, which its bus starts on demand.
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$folder/bus" 5>"$folder/bus-pid"
    pids+=("$(head -n1 "$folder/bus-pid")")
    "${wm_env[@]}" DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$folder/bus")" \
      xfwm4 --replace --sm-client-disable --compositor="$($compositor && echo on || echo off)" >/dev/null 2>&1 &
    pids+=($!)
    ;;
esac
wait_for sh -c 'xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

if $compositor; then
  if [[ "$wm" == xfwm4 ]]; then
    # Until it has taken the screen's compositing-manager selection (no packaged tool reads a
    # selection's owner: libX11 through Python's ctypes does).
    wait_for python3 -c '
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
sys.exit(0 if display and x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) else 1)
'
  else
    picom --backend xrender >/dev/null 2>&1 &
    pids+=($!)
    wait_for sh -c 'xwininfo -root -children | grep -q "\"picom\""'
  fi
fi

export WINDOW_MANAGER="$wm" COMPOSITOR="$compositor"
export QT_QPA_PLATFORM=xcb
# Keeps the tests away from the person's Wayland compositor (its clipboard, idle notices and, on
# sway, the panel's commands).
unset WAYLAND_DISPLAY SWAYSOCK XDG_SESSION_TYPE
# Keeps Qt away from the person's session bus (and its accessibility and portal services).
export DBUS_SESSION_BUS_ADDRESS=disabled:
status=0
"$@" || status=$?
exit "$status"
