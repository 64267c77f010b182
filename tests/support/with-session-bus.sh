#!/usr/bin/env bash
# Runs a command inside a private D-Bus session bus that starts no services on demand,
# so tests meet only the services they put on it themselves: never the person's session,
# nor a desktop portal or other service installed on the machine.
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder" || true' EXIT
cat >"$folder/session.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
status=0
dbus-run-session --config-file="$folder/session.conf" -- "$@" || status=$?
exit "$status"
