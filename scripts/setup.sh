#!/usr/bin/env bash
# Installs what Tessivo needs on Debian 12 (only what is missing), then
# configures and builds it in ./build. With --tests it also installs the
# test tools and builds the tests. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh

with_tests=OFF
[ "${1:-}" = "--tests" ] && with_tests=ON

# Building and running: the compiler, Qt with its Wayland platform, the X11
# headers the class library checks the display with, the fonts the hints
# ask for, Qt's translations and the tool that draws the icons.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev libx11-dev
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
  librsvg2-bin
)
# Testing: GoogleTest and Google Benchmark, the X servers, window managers,
# desktop themes, accessibility bus and file systems the end-to-end tests run
# the program under, the locales they start it in, and the package tools.
test_packages=(
  libgtest-dev googletest libbenchmark-dev
  libxtst-dev libxdamage-dev libxrandr-dev xvfb xauth xdotool strace
  dbus at-spi2-core python3-pyatspi
  qt6-gtk-platformtheme gnome-themes-extra locales
  x11-xkb-utils openbox xfwm4 metacity weston xwayland
  fuse3 python3-fusepy
  dpkg-dev file lintian desktop-file-utils appstream debootstrap
)
[ "$with_tests" = ON ] && packages+=("${test_packages[@]}")

install_missing "${packages[@]}"

# The tests start Tessivo in Italian, Persian and Arabic locales, which must
# be generated.
if [ "$with_tests" = ON ]; then
  generate=()
  # Debian lists Persian's UTF-8 locale without the .UTF-8 in its name.
  for locale in it_IT.UTF-8 fa_IR ar_EG.UTF-8; do
    locale -a | grep -qx "${locale%.UTF-8}.utf8" || generate+=("$locale")
  done
  if ((${#generate[@]})); then
    for locale in "${generate[@]}"; do
      as_root sed -i "s/^# *\(${locale} UTF-8\)$/\1/" /etc/locale.gen
    done
    as_root locale-gen >/dev/null
  fi
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVO_TESTS="$with_tests" >/dev/null
cmake --build build --parallel "$(nproc)"
