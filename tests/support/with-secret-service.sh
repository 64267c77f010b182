#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring serving
# the Secret Service, in a throwaway home folder, so keyring tests never touch the
# person's own keyring.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home" || true' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- bash -c '
  # The daemon creates the login keyring, unlocked and as the default collection,
  # only when given a password that is not empty (an empty one leaves no keyring,
  # and every write then waits for a prompt that cannot open). A random password
  # that nobody needs to know serves. The daemon ends with the session bus.
  od -An -N16 -tx1 /dev/urandom | tr -d " \n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon may take its bus name a moment after it returns: wait for it (10 s at most).
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
  done
  exec "$@"
' keyring-session "$@" || status=$?
exit "$status"
