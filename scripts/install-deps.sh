#!/usr/bin/env bash
# Installs the Debian packages Orvane builds, runs and tests with, only those missing.
# Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  # build, and the check of application/'s include floors (scripts/check-include-floors)
  cmake ninja-build ccache g++ lld pkg-config python3
  # libraries
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev nlohmann-json3-dev
  libsecret-1-dev libmd4c-dev libheif-dev libsodium-dev
  libxcb-xfixes0-dev libxcb-xinput-dev libxcb-keysyms1-dev libxcb-screensaver0-dev libxcb-shape0-dev libxcb-xkb-dev libxcb-randr0-dev libx11-xcb-dev libxkbcommon-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-qpa-plugins xvfb xdotool x11-utils x11-xkb-utils openbox picom dbus at-spi2-core gnome-keyring xfwm4 fluxbox xterm featherpad
  desktop-file-utils
  # packaging: the application icon rendered from its SVG, the package made and its metadata checked
  librsvg2-bin dpkg-dev file appstream
  # headless Wayland sessions with XWayland, their input, screenshots and native windows
  sway wl-clipboard kwin-wayland mutter xwayland wtype grim jq procps x11-xserver-utils qt6-wayland
  # a Wayland clipboard manager that sets every copy again, as people run it; KDE's desktop portal
  clipman xdg-desktop-portal xdg-desktop-portal-kde
)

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

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
