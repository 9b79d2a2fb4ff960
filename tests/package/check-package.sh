#!/usr/bin/env bash
# Builds Tessivo's Debian package and checks it as Debian would: its exact
# file list (only the command in bin/, the real executable beside its
# picture in lib/tessivo/, icons at every size, menu entry, AppStream
# metadata, manual page, documents), its control fields, the menu entry
# through desktop-file-validate, the metadata through appstreamcli, and the
# whole package through lintian, which must report no error. Then, where it
# can (as root), the install-run-remove round trip in a Debian 12 chroot.
set -euo pipefail
cd "$(dirname "$0")/../.."

readonly app_id=io.github.tessivo.Tessivo
readonly icon_sizes=(16 22 24 32 48 64 128 256)
failures=0

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

expected_file_list() {
  echo "usr/bin/tessivo -> ../lib/tessivo/Tessivo"
  echo "usr/lib/tessivo/Tessivo"
  echo "usr/lib/tessivo/hint.bmp"
  echo "usr/share/applications/$app_id.desktop"
  echo "usr/share/doc/tessivo/changelog.gz"
  echo "usr/share/doc/tessivo/copyright"
  local size
  for size in "${icon_sizes[@]}"; do
    echo "usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  done
  echo "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  echo "usr/share/man/man1/tessivo.1.gz"
  echo "usr/share/metainfo/$app_id.metainfo.xml"
}

# Files and links the package holds, without its folders, as
# "path" or "path -> target".
actual_file_list() {
  dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ *\.\//, ""); print }'
}

same_file_list() {
  diff -u <(expected_file_list | sort) <(actual_file_list | sort)
}

# Everything in bin/ is a command: an executable, or a link to one.
only_commands_in_bin() {
  local entry ok=0
  for entry in "$tree"/usr/bin/*; do
    if [ ! -x "$entry" ] || [ ! -f "$entry" ]; then
      echo "not a command: ${entry#"$tree"/}" >&2
      ok=1
    fi
  done
  return $ok
}

real_executable_beside_picture() {
  [ "$(readlink -f "$tree/usr/bin/tessivo")" = "$(readlink -f "$tree/usr/lib/tessivo/Tessivo")" ] &&
    [ -f "$(dirname "$(readlink -f "$tree/usr/bin/tessivo")")/hint.bmp" ]
}

# Run through the link with no display, Tessivo says so in one line under
# its real executable's name, which is also its window's title.
title_from_real_executable() {
  local message status=0
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tree/usr/bin/tessivo" 2>&1) || status=$?
  [ "$status" -eq 1 ] && [[ $message == "Tessivo: Needs a Wayland compositor or an X11 display"* ]]
}

icons_at_their_sizes() {
  local size ok=0
  for size in "${icon_sizes[@]}"; do
    file "$tree/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" | grep -q "PNG image data, $size x $size," ||
      { echo "the ${size}x$size icon is not $size x $size" >&2; ok=1; }
  done
  return $ok
}

# The menu entry starts the command in bin/ and shows an installed icon;
# the metadata names that entry and that command.
entry_and_metadata_agree() {
  local desktop=$tree/usr/share/applications/$app_id.desktop
  local metainfo=$tree/usr/share/metainfo/$app_id.metainfo.xml
  grep -qx "Exec=tessivo" "$desktop" &&
    grep -qx "Icon=$app_id" "$desktop" &&
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
    grep -q "<binary>tessivo</binary>" "$metainfo"
}

manual_page_reads() {
  zcat "$tree/usr/share/man/man1/tessivo.1.gz" | grep -q '^tessivo \\- '
}

# The package carries the project's licence, the MIT (Expat) licence of
# LICENSE, word for word, and its metadata names it.
licence_stated() {
  local copyright=$tree/usr/share/doc/tessivo/copyright
  local licence_text
  licence_text=$(sed -n '/^Permission is hereby granted/,$p' LICENSE)
  grep -qx "License: Expat" "$copyright" &&
    [ "$(sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '/^ Permission/,$p' | sed 's/^ //; s/^\.$//')" = "$licence_text" ] &&
    grep -q "<project_license>MIT</project_license>" "$tree/usr/share/metainfo/$app_id.metainfo.xml" &&
    grep -q "<metadata_license>CC0-1.0</metadata_license>" "$tree/usr/share/metainfo/$app_id.metainfo.xml"
}

control_field() {
  dpkg-deb --field "$deb" "$1"
}

# The library dependencies come from dpkg-shlibdeps, Qt's Wayland platform
# is named; the recommendations bring Qt's translations and the graphic
# hint's Arial.
control_fields() {
  [ "$(control_field Package)" = tessivo ] &&
    [ "$(control_field Architecture)" = amd64 ] &&
    [[ "$(control_field Depends)" == *"qt6-wayland"* ]] &&
    [[ "$(control_field Depends)" == *"libqt6widgets6 (>= "* ]] &&
    [[ "$(control_field Depends)" == *"libc6 (>= "* ]] &&
    [ "$(control_field Recommends)" = "qt6-translations-l10n, fonts-liberation2" ]
}

# The package, the change log and the metadata's latest release agree.
versions_agree() {
  local version
  version=$(control_field Version)
  [ "$(basename "$deb")" = "tessivo_${version}_amd64.deb" ] &&
    [ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] &&
    grep -q "<release version=\"$version\"" "$tree/usr/share/metainfo/$app_id.metainfo.xml"
}

desktop_entry_valid() {
  desktop-file-validate "$tree/usr/share/applications/$app_id.desktop"
}

appstream_valid() {
  appstreamcli validate --no-net "$tree/usr/share/metainfo/$app_id.metainfo.xml" &&
    appstreamcli validate-tree --no-net "$tree"
}

lintian_clean() {
  lintian --fail-on error --info "$deb" 2>&1 | grep -v '^running with root privileges'
  return "${PIPESTATUS[0]}"
}

deb=$(scripts/package.sh)
echo "package: $deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-deb -x "$deb" "$tree"

check "the file list is exactly the expected one" same_file_list
check "bin/ holds only commands" only_commands_in_bin
check "bin/tessivo links to lib/tessivo/Tessivo, beside hint.bmp" real_executable_beside_picture
check "run through the link, Tessivo is named after its real executable" title_from_real_executable
check "every icon is the size of its folder" icons_at_their_sizes
check "the menu entry and the metadata name the command, the icon and each other" entry_and_metadata_agree
check "the manual page is there and compressed" manual_page_reads
check "the copyright file and the metadata state the MIT (Expat) licence" licence_stated
check "the control fields" control_fields
check "the package, change log and metadata versions agree" versions_agree
check "desktop-file-validate accepts the menu entry" desktop_entry_valid
check "appstreamcli accepts the metadata" appstream_valid
check "lintian reports no error" lintian_clean

if [ "$(id -u)" -eq 0 ]; then
  check "the round trip in a Debian 12 chroot" tests/package/round-trip.sh "$deb"
else
  echo "skipped: the round trip in a Debian 12 chroot, which needs root"
fi

((failures == 0)) || { echo "$failures package check(s) failed" >&2; exit 1; }
echo "every package check passed"
