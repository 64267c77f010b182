#!/usr/bin/env bash
# Builds Orvane with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test. Extra arguments go to ctest (for example: -L unit, -R History).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" test

jobs=${ORVANE_JOBS:-2}
build="$root/build/asan"
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Line tables (-g1) are all the sanitizers' reports need, and compile faster than full debug information.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DORVANE_SANITIZE=ON \
  -DORVANE_BUILD_TESTS=ON

# A selection of tests (-L, -R, …) builds only the programs those tests run.
targets=()
if (($#)); then
  while read -r selected; do
    target=$(sed -n "s/^$selected=//p" "$build/test-targets.txt")
    if [[ -z $target ]]; then
      targets=()
      break
    fi
    targets+=("$target")
  done < <(ctest --test-dir "$build" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p')
fi
if ((${#targets[@]})); then
  mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$jobs"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
