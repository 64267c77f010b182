#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree of their own (build/bench) and runs the
# history store benchmark. Arguments go to the benchmark binary, for example
#   scripts/bench.sh --benchmark_filter=Load
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/bench"

if [ -x "$repo/scripts/install-deps.sh" ]; then
  "$repo/scripts/install-deps.sh"
fi

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_BUILD_TESTS=OFF \
  -DORVANE_BUILD_BENCH=ON
cmake --build "$build" --target HistoryStoreBench -j2

"$build/bench/HistoryStoreBench" "$@"
