#!/usr/bin/env bash
# Installs what Tessivo needs on Debian 12 (only what is missing), then
# configures and builds it in ./build. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest libbenchmark-dev
  libx11-dev libxtst-dev libxdamage-dev libxrandr-dev xvfb xauth
  dbus at-spi2-core python3-pyatspi
  fonts-liberation2 fonts-dejavu-core
  qt6-gtk-platformtheme gnome-themes-extra qt6-translations-l10n locales
  x11-xkb-utils openbox weston xwayland
  librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream debootstrap xdotool strace
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Tests run Tessivo in an Italian locale, which must be generated.
if ! locale -a | grep -qx 'it_IT.utf8'; then
  $sudo sed -i 's/^# *\(it_IT.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
