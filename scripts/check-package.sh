#!/usr/bin/env bash
# Installs the packages scripts/package.sh built (with apt-get, through sudo when not root) and
# checks what a person gets: the installed orvane answers --version, the desktop entries start it
# handing files over to be offered (never sent), name its icon, are listed in file managers' "Open
# With" and are the default for no file type; the file managers' per-file actions send at once,
# Thunar's for files only; and the entries and the AppStream metadata pass their validators.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" package
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

cd "$root/build/packages"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y --reinstall ./orvane_*.deb ./orvane-dbgsym_*.deb

fail() {
  echo "check-package: $*" >&2
  exit 1
}

[ "$(command -v orvane)" = /usr/bin/orvane ] || fail "orvane is not /usr/bin/orvane"
version=$(orvane --version)
echo "$version"
[[ $version == "Orvane "* ]] || fail "orvane --version printed: $version"

for entry in org.orvane.Orvane org.orvane.Orvane.SummarizeFiles; do
  file=/usr/share/applications/$entry.desktop
  desktop-file-validate "$file" || fail "$file does not validate"
  grep -qx 'Exec="/usr/bin/orvane" %F' "$file" || fail "$file does not start /usr/bin/orvane with the files to offer"
  grep -qx 'Icon=org.orvane.Orvane' "$file" || fail "$file does not name the icon"
  # Listed where file managers offer "Open With", and the default for no type of file.
  ! grep -q '^NoDisplay=true' "$file" || fail "$file is hidden from the applications file managers list"
  ! grep -q '^MimeType=' "$file" || fail "$file names file types: it would be their default where nothing else is"
done
for action in Thunar/sendto/org.orvane.Orvane.SummarizeFiles.desktop \
  file-manager/actions/org.orvane.Orvane.SummarizeFiles.desktop \
  kio/servicemenus/org.orvane.Orvane.SummarizeFiles.desktop \
  nemo/actions/org.orvane.Orvane.SummarizeFiles.nemo_action; do
  file=/usr/share/$action
  grep -qx 'Exec="/usr/bin/orvane" --summarize-files %F' "$file" || fail "$file does not send the files to /usr/bin/orvane"
done
# Thunar offers Send To entries by the types they name, exactly: every type of file, no folder's.
sendto=/usr/share/Thunar/sendto/org.orvane.Orvane.SummarizeFiles.desktop
desktop-file-validate "$sendto" >/dev/null || fail "$sendto does not validate"
types=$(sed -n 's/^MimeType=//p' "$sendto")
[[ ";$types" == *";text/plain;"* && ";$types" == *";application/octet-stream;"* ]] || fail "$sendto is not offered for every file"
[[ ";$types" != *";inode/"* ]] || fail "$sendto is offered for folders"
for type in text/plain text/markdown image/png image/jpeg; do
  # Read whole: a pipe into grep -q would hide a match behind gio's exit status under pipefail.
  applications=$(gio mime "$type" 2>&1 || true)
  [[ $applications != *org.orvane.* ]] || fail "Orvane is an application for $type: $applications"
done
for icon in scalable/apps/org.orvane.Orvane.svg 48x48/apps/org.orvane.Orvane.png 256x256/apps/org.orvane.Orvane.png; do
  [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
appstreamcli validate --no-net /usr/share/metainfo/org.orvane.Orvane.metainfo.xml

# Stripped, its debug information in orvane-dbgsym under the build id.
sections=$(readelf --section-headers --wide /usr/bin/orvane)
[[ $sections != *.debug_* ]] || fail "/usr/bin/orvane is not stripped"
build_id=$(readelf --notes /usr/bin/orvane | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
[ -s "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] || fail "no debug file for build id $build_id"
echo "check-package: the installed package is complete"
