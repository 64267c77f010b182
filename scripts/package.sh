#!/usr/bin/env bash
# Builds the Debian packages: build/packages/orvane_<version>_<arch>.deb and its debug symbols,
# orvane-dbgsym_<version>_<arch>.deb. Only the program is built (in the optimised tree that
# scripts/run.sh uses), not the tests. Install with:
#   sudo apt-get install ./build/packages/orvane_*.deb
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" package

jobs=${ORVANE_JOBS:-2}
build="$root/build/release"
packages="$root/build/packages"
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Line tables (-g1) keep the build within CI's time (a third less compiler time than -g): the debug
# package gives backtraces with file and line. CPack installs without building the whole tree first.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DORVANE_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" -j "$jobs" --target orvane
rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -B "$packages"
rm -rf "$packages/_CPack_Packages"
ls "$packages"/*.deb
