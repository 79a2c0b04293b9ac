#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need. Idempotent:
# nothing is fetched when every package is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache groff-base
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-gtk-platformtheme
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
  libsqlite3-dev sqlite3
  libmosquitto-dev libmosquitto1 mosquitto mosquitto-clients prometheus-node-exporter prometheus
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth trayer x11-utils xdotool libsm-dev
  dbus-daemon python3-dbus python3-gi
  fonts-comic-neue fonts-liberation2
  clang libclang-rt-14-dev
  curl
  dpkg-dev appstream desktop-file-utils lintian
  systemd i3blocks
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
