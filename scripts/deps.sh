#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs. Idempotent: nothing is fetched when every
# package is already there.
#
#   scripts/deps.sh            build the program and run its tests (the README's commands)
#   scripts/deps.sh bench      also the benchmarks' library and their peer (bench/)
#   scripts/deps.sh ci         everything CI runs: the benchmarks, the package and its checks,
#                              the manual pages' lint and the fuzzers
#
# The test command installs the first set only: what only CI or a benchmark needs costs a fresh
# machine minutes it does not need to spend.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-gtk-platformtheme
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
  libsqlite3-dev sqlite3
  libmosquitto-dev libmosquitto1 mosquitto mosquitto-clients prometheus-node-exporter prometheus
  libgtest-dev libgmock-dev libcpp-httplib-dev
  xvfb xauth trayer x11-utils xdotool libsm-dev
  dbus-daemon python3-dbus python3-gi
  fonts-comic-neue fonts-liberation2
  systemd i3blocks
)
BENCH_PACKAGES=(libbenchmark-dev curl)
CI_PACKAGES=(
  "${BENCH_PACKAGES[@]}"
  groff-base
  clang libclang-rt-14-dev
  dpkg-dev appstream desktop-file-utils lintian
)

case "${1:-}" in
  "") ;;
  bench) PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
  ci) PACKAGES+=("${CI_PACKAGES[@]}") ;;
  *) echo "usage: scripts/deps.sh [bench | ci]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
