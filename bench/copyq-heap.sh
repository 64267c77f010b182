#!/usr/bin/env bash
# The heap of the clipboard manager CopyQ, measured as OrvaneAppTimings --heap-results measures the
# program's: the whole process's Private_Dirty (its /proc/PID/smaps_rollup) at rest, after one, ten
# texts and after all, each text KB (4, or 32 as the long answers) and different, put on the
# clipboard a second apart. CopyQ
# runs on a private X server in a fresh home of its own, on a session bus of its own. A figure to
# compare against, run in the same session as the program's; not part of the build.
#
#   bench/copyq-heap.sh [TEXTS (50)] [RUNS (3)] [KB (4)]
set -euo pipefail
texts=${1:-50}
runs=${2:-3}
kib=${3:-4}
for tool in copyq Xvfb xclip dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "copyq-heap.sh needs $tool" >&2; exit 1; }
done

private_dirty_mib() {
  awk '/^Private_Dirty:/ { kib += $2 } END { printf "%.2f", kib / 1024 }' "/proc/$1/smaps_rollup"
}

# One run, in the private session: prints "REST ONE TEN AFTER KEPT" in MiB.
one_run() {
  local home display xvfb copyq_pid
  home=$(mktemp -d)
  display=:$((90 + RANDOM % 500))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$home"' RETURN
  sleep 1
  export DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  QT_QPA_PLATFORM=xcb copyq >/dev/null 2>&1 &
  copyq_pid=$!
  # The server answers once it is up; then it is left to settle as the program is.
  for _ in $(seq 1 100); do
    copyq size >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 3
  local rest one ten after
  rest=$(private_dirty_mib "$copyq_pid")
  for index in $(seq 1 "$texts"); do
    # KB of text, different each time.
    { printf 'Text %d of the run, copied to be kept. ' "$index"; head -c $((kib * 768)) /dev/urandom | base64 -w 0; } \
      | head -c $((kib * 1024)) | xclip -selection clipboard
    sleep 1
    if [ "$index" -eq 1 ]; then
      one=$(private_dirty_mib "$copyq_pid")
    fi
    if [ "$index" -eq 10 ]; then
      ten=$(private_dirty_mib "$copyq_pid")
    fi
  done
  sleep 2
  after=$(private_dirty_mib "$copyq_pid")
  local kept
  kept=$(copyq size 2>/dev/null || echo "?")
  copyq exit >/dev/null 2>&1 || kill "$copyq_pid" 2>/dev/null || true
  wait "$copyq_pid" 2>/dev/null || true
  # xclip serves each text until the next takes the clipboard; the last one ends with the server.
  echo "$rest ${one:-?} ${ten:-?} $after $kept"
}

export -f one_run private_dirty_mib
results=()
for run in $(seq 1 "$runs"); do
  line=$(texts=$texts kib=$kib dbus-run-session -- bash -c one_run)
  read -r rest one ten after kept <<<"$line"
  growth=$(awk -v a="$after" -v r="$rest" 'BEGIN { printf "%+.2f", a - r }')
  echo "run $run: CopyQ Private_Dirty at rest $rest MiB; after 1 text $one MiB; after 10 $ten MiB; after $texts $after MiB: $growth MiB ($kept items kept)"
  results+=("$rest $one $ten $after")
done
printf '%s\n' "${results[@]}" | awk -v texts="$texts" -v kib="$kib" '
  { rest[NR] = $1; one[NR] = $2 - $1; ten[NR] = $3 - $1; growth[NR] = $4 - $1 }
  function row(name, values,    n, i, j, t, sorted) {
    n = NR
    for (i = 1; i <= n; ++i) sorted[i] = values[i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
    printf "  %-24s median %.2f MiB (%.2f–%.2f)\n", name, sorted[int((n + 1) / 2)], sorted[1], sorted[n]
  }
  END {
    printf "CopyQ, %d runs of %d texts of %d KB:\n", NR, texts, kib
    row("at rest", rest); row("growth after 1", one); row("growth after 10", ten); row("growth after all", growth)
  }'
