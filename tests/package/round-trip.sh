#!/usr/bin/env bash
# The package's round trip on a fresh Debian 12: in a chroot made with
# debootstrap, `apt-get install ./tessivo_*.deb` must pull its dependencies
# and recommendations, the program must start from its menu entry's Exec
# command and show its window titled "Tessivo" and a graphic hint with
# /usr/lib/tessivo/hint.bmp in it, and `apt-get remove` and `purge` must
# leave no file of the package behind.
#
# Usage: tests/package/round-trip.sh PACKAGE.deb   (as root)
#
# The chroot comes from the same Debian mirror the machine's apt uses. The
# first run bootstraps it (a few minutes, about 150 MB) and keeps it as a
# tarball in $TESSIVO_CHROOT_CACHE (default /var/cache/tessivo), with the
# packages apt downloads, so that later runs start from a copy in seconds.
# The program runs as an ordinary user of the chroot on an Xvfb server of
# the host, which the chroot reaches through the X socket.
set -euo pipefail

readonly app_id=io.github.tessivo.Tessivo
readonly user_id=1000
cache=${TESSIVO_CHROOT_CACHE:-/var/cache/tessivo}
base_tarball=$cache/bookworm-minbase.tar.gz
archives=$cache/apt-archives

fail() {
  echo "round trip FAILED: $*" >&2
  exit 1
}

step() {
  echo "== $*"
}

# The Debian 12 repositories ("deb URI SUITE main") of the machine's own
# apt configuration, read through apt so that every way of writing them
# counts, and without ever naming a mirror here.
debian_sources() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk '$3 == "main" && $2 ~ /^bookworm(-updates|-security)?$/ { print "deb " $1 " " $2 " main" }' | sort -u
}

# Unmounts whatever this script mounted under a folder, deepest first.
unmount_under() {
  local folder=$1
  awk -v prefix="$folder/" 'index($2, prefix) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r mount_point; do umount -l "$mount_point"; done
}

# Removes a chroot folder once nothing is mounted under it; never crosses
# into another file system, so a mount left behind cannot be emptied.
remove_chroot() {
  local folder=$1
  unmount_under "$folder"
  if awk -v prefix="$folder/" 'index($2, prefix) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "left $folder in place: something is still mounted under it" >&2
    return
  fi
  rm -rf --one-file-system "$folder"
}

make_base_tarball() {
  local sources mirror
  sources=$(debian_sources)
  mirror=$(awk '$3 == "bookworm" { print $2; exit }' <<<"$sources")
  [ -n "$mirror" ] || fail "apt is not configured with a Debian 12 (bookworm) main repository"
  bootstrap=$(mktemp -d "$cache/bootstrap.XXXXXX")
  step "bootstrapping Debian 12 (minbase) once, into $base_tarball"
  debootstrap --variant=minbase bookworm "$bootstrap/root" "$mirror" >"$bootstrap/debootstrap.log" 2>&1 ||
    { tail -n 30 "$bootstrap/debootstrap.log" >&2; fail "debootstrap failed"; }
  printf '%s\n' "$sources" >"$bootstrap/root/etc/apt/sources.list"
  chroot "$bootstrap/root" useradd --create-home --uid "$user_id" --user-group desktop-user
  tar -C "$bootstrap/root" -czf "$bootstrap/base.tar.gz" .
  mv "$bootstrap/base.tar.gz" "$base_tarball"
  remove_chroot "$bootstrap"
  bootstrap=
}

# Paths the package holds, one a line, as dpkg lists them.
package_paths() {
  chroot "$root" dpkg-query -L tessivo | grep '^/' | grep -vx '/\.'
}

# The package's state as dpkg knows it (installed, config-files ...), or
# nothing when dpkg knows no such package.
package_state() {
  chroot "$root" dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null || true
}

installed() {
  [ "$(package_state "$1")" = installed ]
}

# Every path the package held must be gone after it is removed, except
# folders that another installed package still holds.
expect_package_files_gone() {
  local when=$1 path left=()
  while read -r path; do
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
      if [ -d "$root$path" ] && [ ! -L "$root$path" ] && chroot "$root" dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
      fi
      left+=("$path")
    fi
  done <<<"$paths"
  ((${#left[@]} == 0)) || fail "after $when these are left: ${left[*]}"
  echo "after $when: none of the package's $(wc -l <<<"$paths") paths is left"
}

start_x_server() {
  exec 5< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$logs/xvfb.log")
  xvfb_pid=$!
  read -r -t 30 display_number <&5 || fail "Xvfb did not start"
  export DISPLAY=:$display_number
}

# Waits, checking every tenth of a second, until the command succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

main_window() {
  xdotool search --onlyvisible --name '^Tessivo$' 2>/dev/null | head -n 1
}

main_window_shown() {
  [ -n "$(main_window)" ]
}

# The picture is opened through the folder Tessivo holds open, relative to
# it: strace -y names the folder behind the descriptor.
picture_read() {
  grep -q 'openat([0-9]*<[^>]*/usr/lib/tessivo>, "hint.bmp", O_RDONLY.*) = [0-9]' "$logs/trace"
}

tessivo_alive() {
  kill -0 "$tessivo_pid" 2>/dev/null
}

# Stops Tessivo itself: stopping strace would only let it go on untraced.
stop_tessivo() {
  kill "$tessivo_pid" 2>/dev/null || true
  wait "$trace_pid" 2>/dev/null || true
  tessivo_pid=
}

cleanup() {
  [ -z "${tessivo_pid:-}" ] || stop_tessivo
  [ -z "${trace_pid:-}" ] || kill "$trace_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -z "${bootstrap:-}" ] || remove_chroot "$bootstrap"
  [ -z "${work:-}" ] || remove_chroot "$work"
}

[ "$#" -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root, for debootstrap and chroot" >&2; exit 2; }
deb=$(realpath "$1")
trap cleanup EXIT

mkdir -p "$cache" "$archives/partial"
exec 4>"$cache/lock"
flock 4
[ -f "$base_tarball" ] || make_base_tarball
flock -u 4

work=$(mktemp -d /var/tmp/tessivo-round-trip.XXXXXX)
root=$work/root
logs=$work/logs
mkdir -p "$root" "$logs"
step "unpacking the Debian 12 chroot"
tar -C "$root" -xzf "$base_tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind "$archives" "$root/var/cache/apt/archives"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# The chroot is thrown away after the run: dpkg need not wait for the disk.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
cp "$deb" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$deb")"

installed libqt6widgets6 && fail "the fresh chroot already has Qt, so the install would prove nothing"

step "apt-get install ./$(basename "$deb")"
chroot "$root" apt-get update -qq
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$logs/install" 2>&1 ||
  { tail -n 30 "$logs/install" >&2; fail "apt-get install failed"; }
grep -E '^(The following NEW packages|[0-9]+ upgraded, [0-9]+ newly installed)' "$logs/install"
for package in tessivo libqt6widgets6 qt6-wayland qt6-translations-l10n fonts-liberation2; do
  installed "$package" || fail "$package is not installed"
done
echo "installed: tessivo, its dependencies (libqt6widgets6 ..., qt6-wayland) and recommendations (qt6-translations-l10n, fonts-liberation2)"
paths=$(package_paths)

step "starting the menu entry's Exec command as a user"
exec_command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
exec_command=$(sed 's/ *%[fFuUdDnNickvm]//g' <<<"$exec_command")
echo "Exec=$exec_command -> $(chroot "$root" sh -c "command -v ${exec_command%% *}")"
start_x_server
runtime_dir=/tmp/runtime-$user_id
install -d -m 700 -o "$user_id" -g "$user_id" "$root$runtime_dir"
strace -f -y -qq -e trace=openat -o "$logs/trace" \
  chroot --userspec="$user_id:$user_id" "$root" \
  env -i HOME=/home/desktop-user PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime_dir" sh -c "exec $exec_command" \
  >"$logs/stdout" 2>"$logs/stderr" &
trace_pid=$!
wait_for 60 main_window_shown || { cat "$logs/stderr" >&2; fail "no window titled \"Tessivo\" mapped"; }
window=$(main_window)
tessivo_pid=$(xdotool getwindowpid "$window")
executable=$(readlink "/proc/$tessivo_pid/exe")
[ "$executable" = "$root/usr/lib/tessivo/Tessivo" ] || fail "the window belongs to $executable"
echo "window $window belongs to process $tessivo_pid, running /usr/lib/tessivo/Tessivo"
echo "window $window is titled \"$(xdotool getwindowname "$window")\""

step "showing the graphic hint"
# Where "Tooltip grafico" and the left "Colore" button are in the window.
xdotool mousemove --window "$window" 80 96 click 1
xdotool mousemove --window "$window" 80 36 mousemove --window "$window" 82 38
wait_for 10 picture_read || { cat "$logs/stderr" >&2; fail "the graphic hint did not read /usr/lib/tessivo/hint.bmp"; }
grep -m 1 'openat([0-9]*<[^>]*/usr/lib/tessivo>, "hint.bmp"' "$logs/trace" | sed 's/^[0-9]* */read: /'
windows_titled_tessivo=$(xdotool search --onlyvisible --name '^Tessivo$' | wc -l)
[ "$windows_titled_tessivo" -eq 1 ] || fail "an error box is showing beside the main window"
tessivo_alive || fail "Tessivo ended by itself"
stop_tessivo
if [ -s "$logs/stderr" ]; then
  echo "Tessivo's standard error:"
  sed 's/^/  /' "$logs/stderr"
fi
grep -q '^Tessivo: ' "$logs/stderr" && fail "Tessivo reported an error"
echo "ran until it was stopped, with no error and no error box"

step "apt-get remove tessivo"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tessivo >"$logs/remove" 2>&1 ||
  { tail -n 30 "$logs/remove" >&2; fail "apt-get remove failed"; }
expect_package_files_gone "remove"
step "apt-get purge tessivo"
# A package with no configuration files is forgotten at its removal, and
# apt then no longer knows the name to purge.
if [ "$(package_state tessivo)" = config-files ]; then
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tessivo >"$logs/purge" 2>&1 ||
    { tail -n 30 "$logs/purge" >&2; fail "apt-get purge failed"; }
  expect_package_files_gone "purge"
else
  echo "nothing to purge: dpkg forgot tessivo when it was removed"
fi
[ -z "$(package_state tessivo)" ] || fail "dpkg still knows tessivo as $(package_state tessivo)"
leftover=$(find "$root/var/lib/dpkg/info" -name 'tessivo.*')
[ -z "$leftover" ] || fail "dpkg keeps files of tessivo: $leftover"
echo "round trip passed"
