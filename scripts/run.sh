#!/usr/bin/env bash
# Builds Orvane (optimised) and starts it. Arguments go to orvane.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" run

jobs=${ORVANE_JOBS:-2}
build="$root/build/release"
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Configured as scripts/package.sh configures it, so that either reuses the other's build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DORVANE_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs" --target orvane
exec "$build/app/orvane" "$@"
