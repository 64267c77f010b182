#!/usr/bin/env bash
# Wake-ups of the whole program at rest, on an X11 session and in headless Wayland sessions with
# XWayland. For each session named (x11: Xvfb with openbox; sway, kwin, mutter: the tests'
# headless compositors), it starts the program as a person does, in a fresh home whose setup is
# done, lets it settle, then counts its threads' context switches (voluntary and not) and its CPU
# time over the measured seconds. Prints each run and the median per minute.
#
#   bench/idle-wakeups.sh [--program PATH] [--settle S] [--seconds S] [--runs N] [SESSION...]
#
# PATH defaults to build/release/app/orvane (scripts/run.sh builds it); the sessions to x11 sway
# kwin mutter. Needs xvfb-run and openbox, and what tests/support/with-wayland-session.sh needs.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$repo/build/release/app/orvane"
settle=15
seconds=60
runs=3
sessions=()
while (($#)); do
  case "$1" in
    --program) program=$(realpath "$2"); shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) sessions+=("$1"); shift ;;
  esac
done
((${#sessions[@]})) || sessions=(x11 sway kwin mutter)

# Inside a session: start the program in a fresh configured home, settle, measure, print
# "WAKEUPS CPU_MS".
if [[ ${IDLE_WAKEUPS_INSIDE:-} == 1 ]]; then
  home=$(mktemp -d)
  # The document portal a session's desktop portal starts mounts itself in the runtime folder.
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fusermount -u "$home/run/doc" 2>/dev/null; rm -rf "$home" 2>/dev/null || true' EXIT
  mkdir -p "$home/.config/org.orvane.Orvane" "$home/run"
  chmod 700 "$home/run"
  echo '{"orvane.onboarding.completed":true}' >"$home/.config/org.orvane.Orvane/defaults.json"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/run "$program" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "the program ended while settling" >&2; exit 1; }
  # Each thread's switches (voluntary and not), sampled every second so that a thread that ends
  # within the measured time keeps what it did; a thread that starts counts from zero.
  declare -A first last
  sample() {
    local task tid count
    for task in /proc/"$pid"/task/*; do
      tid=${task##*/}
      count=$(awk '/ctxt_switches/ { sum += $2 } END { print sum + 0 }' "$task/status" 2>/dev/null) || continue
      [[ -n $count ]] || continue
      [[ -n ${first[$tid]:-} || $1 == start ]] || first[$tid]=0
      [[ $1 != start ]] || first[$tid]=$count
      last[$tid]=$count
    done
  }
  ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
  sample start
  startTicks=$(ticks)
  for ((second = 0; second < seconds; second++)); do
    sleep 1
    sample during
  done
  endTicks=$(ticks)
  total=0
  for tid in "${!last[@]}"; do
    total=$((total + last[$tid] - first[$tid]))
  done
  echo "$total $(((endTicks - startTicks) * 1000 / $(getconf CLK_TCK)))"
  exit 0
fi

[[ -x $program ]] || { echo "no program at $program (scripts/run.sh builds it)" >&2; exit 1; }
export IDLE_WAKEUPS_INSIDE=1
for session in "${sessions[@]}"; do
  results=()
  for ((run = 1; run <= runs; run++)); do
    case "$session" in
      x11)
        line=$(dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$0" "$@"' \
          "$0" --program "$program" --settle "$settle" --seconds "$seconds" | tail -1) || true
        ;;
      *)
        line=$("$repo/tests/support/with-wayland-session.sh" "$session" \
          "$0" --program "$program" --settle "$settle" --seconds "$seconds" | tail -1) || true
        ;;
    esac
    [[ $line =~ ^-?[0-9]+\ [0-9]+$ ]] || { echo "$session run $run: no measurement" >&2; continue; }
    read -r wakeups cpu <<<"$line"
    printf '%-6s run %d: %d wake-ups, %d ms CPU in %d s\n' "$session" "$run" "$wakeups" "$cpu" "$seconds"
    results+=("$wakeups")
  done
  median=$(printf '%s\n' "${results[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  awk -v session="$session" -v median="$median" -v seconds="$seconds" \
    'BEGIN { printf "%-6s median: %.1f wake-ups a minute\n", session, median * 60 / seconds }'
done
