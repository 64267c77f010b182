#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring serving
# the Secret Service, in a throwaway home folder, so keyring tests never touch the
# person's own keyring.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  # An empty password unlocks a new login keyring without a prompt.
  eval "$(printf "" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  "$@"
  status=$?
  kill "$(pgrep -u "$(id -u)" -n gnome-keyring-d || true)" 2>/dev/null || true
  exit $status
' keyring-session "$@"
