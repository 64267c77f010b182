#!/usr/bin/env bash
# Starts the real program once, as a person's first start would be (a fresh home and runtime
# folder, a private session bus, X with openbox), with its launch self-check: exits with its status.
set -euo pipefail
program=$1
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/run
export OPENTARROW_SMOKE_TEST=1
exec "$support/with-x-session.sh" "$support/with-session-bus.sh" "$program"
