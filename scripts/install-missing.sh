# shellcheck shell=bash
# Sourced by the scripts that need Debian packages. install_missing
# PACKAGE... installs those of the packages that are not installed yet,
# without their recommendations, and asks nothing: apt's lists are updated
# first, and only when something is missing.

# Runs a command as root: through sudo, unless this is root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

install_missing() {
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
