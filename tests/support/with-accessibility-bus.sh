#!/usr/bin/env bash
# Runs a command inside a private D-Bus session whose accessibility bus is up, with Qt's
# accessibility bridge on, as under a screen reader: views then send their accessibility events
# for real. Qt joins the accessibility bus only when its launcher is already running, so the bus
# is asked for its address first (which starts the launcher). A throwaway runtime folder holds
# the bus's socket.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime" || true' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset NO_AT_BRIDGE
status=0
dbus-run-session -- bash -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
  exec "$@"
' accessibility-session "$@" || status=$?
exit "$status"
