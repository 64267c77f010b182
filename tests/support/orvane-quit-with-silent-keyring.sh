#!/usr/bin/env bash
# Run inside with-x-session.sh and with-secret-service.sh: stops the session's keyring daemon
# (it keeps its bus name and answers nothing), starts the program, waits for its first window,
# sends SIGTERM and fails unless the program ends with status 0 within 3 s (the most a keyring
# call may hold up the end: a renewed sign-in being written); it prints the time it took.
set -uo pipefail
program=$1
daemon=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ {print $2}')
if [[ -z $daemon ]]; then
  echo "no keyring daemon on the session bus" >&2
  exit 1
fi
kill -STOP "$daemon"
trap 'kill -CONT "$daemon" 2>/dev/null || true' EXIT
"$program" &
pid=$!
if ! timeout 30 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null; then
  echo "no window of the program within 30 s" >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi
start=$(date +%s%N)
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running 5 s after SIGTERM" >&2
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit status $status, ${elapsed} ms after SIGTERM"
[[ $status -eq 0 && $elapsed -lt 3000 ]]
