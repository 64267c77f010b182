#!/usr/bin/env bash
# Large copies on a Wayland clipboard, each written by its owner in one call, read by the whole
# program as `main` starts it: how long an owner's write of 10 MB waits for the program to read
# it, the program's resident memory before and after copies larger than it reads (four of
# 1 GB), copies at its limit (eight of 64 MiB) and marked secrets whose mark is 64 MiB (ten,
# never read). Runs in a private headless sway session with XWayland, in a fresh home; not part
# of the build. (WaylandReadStall gives the longest stall of the event loop during such a read.)
#
#   bench/wayland-large-copies.sh ORVANE WAYLAND_CLIPBOARD_SOURCE [RUNS (3)]
#
# ORVANE is an optimised build (build/release/app/orvane, as scripts/run.sh makes it);
# WAYLAND_CLIPBOARD_SOURCE is the tests' copying program (build/…/tests/wayland-clipboard-source).
set -euo pipefail
orvane=$(realpath "${1:?the orvane program}")
source_program=$(realpath "${2:?the wayland-clipboard-source program}")
runs=${3:-3}
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

one_run() {
  local home pid
  home=$(mktemp -d)
  trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' RETURN
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
  "$orvane" >/dev/null 2>&1 &
  pid=$!
  sleep 6
  resident() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
  peak() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
  # Each offer is read (or refused at the limit) and observed before the next one comes.
  offer() {
    "$source_program" "text/plain;charset=utf-8=@bytes:$1" >>"$home/offers" 2>&1 &
    sleep 3
  }
  local before gigabytes limit waits
  before=$(resident)
  for _ in 1 2 3; do offer 10000000; done
  waits=$(awk '/^wrote 10000000 in/ { printf "%s%s", separator, $4; separator = "," }' "$home/offers")
  for _ in 1 2 3 4; do offer 1000000000; done
  gigabytes=$(resident)
  for _ in 1 2 3 4 5 6 7 8; do offer 67108864; done
  limit=$(resident)
  for _ in $(seq 10); do
    "$source_program" "text/plain;charset=utf-8=hunter2" "x-kde-passwordManagerHint=@bytes:67108864" >>"$home/secrets" 2>&1 &
    sleep 1
  done
  local secrets
  secrets=$(resident)
  echo "$before $gigabytes $limit $(peak) $(grep -c '^asked' "$home/offers") $secrets $(grep -c '^asked' "$home/secrets") $waits"
}
export -f one_run
export orvane source_program

for run in $(seq 1 "$runs"); do
  read -r before gigabytes limit peak asked secrets secretsAsked waits < <("$repo/tests/support/with-wayland-session.sh" sway bash -c one_run)
  echo "run $run: 10 MB written in one call, read in $waits ms; resident $before MiB at rest; $gigabytes MiB after four 1 GB offers; $limit MiB after eight 64 MiB ones; peak $peak MiB; $asked of 15 offers asked for; $secrets MiB after ten secrets with a 64 MiB mark, $secretsAsked asks of them"
done
