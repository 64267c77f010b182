#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those missing:
#   scripts/install-deps.sh run       building and running Orvane (scripts/run.sh)
#   scripts/install-deps.sh package   that, and making and checking the Debian package
#   scripts/install-deps.sh bench     that of running, and the benchmarks with their X sessions
#   scripts/install-deps.sh [test]    everything: the tests and their sessions, the benchmarks and
#                                     the package (scripts/test.sh, CI)
# Runs apt-get through sudo when not root. Another package manager at work (an update running
# in the background) is waited for, up to 5 minutes.
set -euo pipefail

task=${1:-test}

build=(
  # build, and the check of application/'s include floors (scripts/check-include-floors)
  cmake ninja-build ccache g++ lld pkg-config python3
  # libraries
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev nlohmann-json3-dev
  libsecret-1-dev libmd4c-dev libheif-dev libsodium-dev
  libxcb-xfixes0-dev libxcb-xinput-dev libxcb-keysyms1-dev libxcb-screensaver0-dev libxcb-shape0-dev libxcb-xkb-dev libxcb-randr0-dev libxcb-res0-dev libx11-xcb-dev libxkbcommon-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols
)
packaging=(
  # the application icon rendered from its SVG, the package made, its metadata and desktop entries checked
  librsvg2-bin dpkg-dev file appstream desktop-file-utils libglib2.0-bin
)
x_sessions=(
  # the test library, and private X servers with window managers, a compositor, input, a session
  # bus, accessibility and a keyring
  googletest libgtest-dev libgmock-dev
  qt6-qpa-plugins xvfb xdotool x11-utils x11-xkb-utils openbox picom dbus at-spi2-core gnome-keyring
)
benchmarks=(libbenchmark-dev)
tests=(
  # other window managers and the programs a person copies from
  xfwm4 fluxbox xterm featherpad
  # headless Wayland sessions with XWayland, their input, screenshots and native windows
  sway wl-clipboard kwin-wayland mutter xwayland wtype grim jq procps x11-xserver-utils qt6-wayland
  # a Wayland clipboard manager that sets every copy again, as people run it; KDE's desktop portal
  clipman xdg-desktop-portal xdg-desktop-portal-kde
  # the fonts desktops use: the tests that lay out text name one of them as their sans-serif
  fonts-noto-core fonts-dejavu-core
)

case "$task" in
  run) packages=("${build[@]}") ;;
  package) packages=("${build[@]}" "${packaging[@]}") ;;
  bench) packages=("${build[@]}" "${x_sessions[@]}" "${benchmarks[@]}") ;;
  test) packages=("${build[@]}" "${packaging[@]}" "${x_sessions[@]}" "${benchmarks[@]}" "${tests[@]}") ;;
  *) echo "usage: install-deps.sh [run|package|bench|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout), but gives up at once on those of
# the package lists and the download cache: it is run again while another holds them.
lock_wait=300
apt_get() {
  local deadline=$((SECONDS + lock_wait)) errors status
  errors=$(mktemp)
  while :; do
    status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$errors" ||
      status=$?
    if ((status == 0)) || ! grep -q 'Could not get lock' "$errors" || ((SECONDS >= deadline)); then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    echo "install-deps: another package manager holds apt's locks; waiting" >&2
    sleep 5
  done
}

echo "Installing: ${missing[*]}"
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
