#!/usr/bin/env bash
# Builds the Debian package (build-package/kavrilo_<version>_<arch>.deb) and validates it: the
# AppStream metadata, the desktop entry, lintian (no errors) and the systemd user units
# (systemd-analyze verify). With --install-test (root, as in CI) it then installs the package
# with dpkg, runs the installed programs' --version, verifies the installed units and removes
# the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
INSTALL_TEST=0
case "${1:-}" in
  --install-test) INSTALL_TEST=1 ;;
  "") ;;
  *) echo "Usage: scripts/package.sh [--install-test]" >&2; exit 2 ;;
esac
scripts/deps.sh ci

BUILD_DIR=${BUILD_DIR:-build-package}
# Built the way a Debian build is: the distribution's hardening flags, no build type of ours.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DKAVRILO_TESTS=OFF -DKAVRILO_BENCH=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)"
rm -f "$BUILD_DIR"/kavrilo_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)

VERSION=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD_DIR/CPackConfig.cmake")
DEB="$BUILD_DIR/kavrilo_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { echo "package.sh: $DEB was not made" >&2; exit 1; }

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
dpkg-deb -x "$DEB" "$STAGE"
appstreamcli validate --no-net "$STAGE"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$STAGE/usr/share/applications/kavrilo.desktop"
lintian --fail-on error --info "$DEB"
# The user units as systemd reads them, pointed at the staged program, with the example
# drop-in's lines in force. verify needs a runtime folder even offline; the manual page is
# looked up only once installed.
UNITS="$STAGE/units"
mkdir -p "$UNITS/kavrilo-check.service.d" "$STAGE/runtime"
chmod 700 "$STAGE/runtime"
sed "s|^ExecStart=/usr/bin/|ExecStart=$STAGE/usr/bin/|" \
  "$STAGE/usr/lib/systemd/user/kavrilo-check.service" >"$UNITS/kavrilo-check.service"
cp "$STAGE/usr/lib/systemd/user/kavrilo-check.timer" "$UNITS/"
sed -e "s|^#ExecStart=$|ExecStart=|" -e "s|^#ExecStart=/usr/bin/|ExecStart=$STAGE/usr/bin/|" \
  "$STAGE/usr/share/doc/kavrilo/examples/kavrilo-check-mqtt-password.conf" \
  >"$UNITS/kavrilo-check.service.d/mqtt-password.conf"
# A key this systemd does not know is only a warning to verify: any word from it fails.
verify_units() {
  local said rc=0
  said=$(XDG_RUNTIME_DIR="$STAGE/runtime" systemd-analyze --user verify --man=no "$@" 2>&1) || rc=$?
  [ "$rc" = 0 ] && [ -z "$said" ] && return
  echo "$said" >&2
  echo "package.sh: systemd-analyze verify failed or warned" >&2
  exit 1
}
verify_units "$UNITS/kavrilo-check.service" "$UNITS/kavrilo-check.timer"
echo "package.sh: $DEB"

[ "$INSTALL_TEST" = 1 ] || exit 0
if dpkg-query -W -f='${Status}' kavrilo 2>/dev/null | grep -q installed; then
  echo "package.sh: kavrilo is installed already; the install test would replace it" >&2
  exit 1
fi
trap 'dpkg --purge kavrilo >/dev/null 2>&1 || true; rm -rf "$STAGE"' EXIT
dpkg -i "$DEB"
for program in kavrilo-check kavrilo; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "/usr/bin/$program" --version)
  [ "$out" = "$program $VERSION" ] || { echo "package.sh: $program --version gave '$out'" >&2; exit 1; }
done
test -f /etc/kavrilo/kavrilo.ini
verify_units /usr/lib/systemd/user/kavrilo-check.service /usr/lib/systemd/user/kavrilo-check.timer
# The demonstration's portal is where `kavrilo --demo` looks for it, and runs (usage: 2).
rc=0
/usr/libexec/kavrilo/kavrilo-demo-portal 2>/dev/null || rc=$?
[ "$rc" = 2 ] || { echo "package.sh: kavrilo-demo-portal gave exit code $rc" >&2; exit 1; }
# The installed kavrilo-check (whose --status runs the full tool from the library-executable
# folder) finds the tariff file where the README says: beside the program first.
HOMEDIR=$(mktemp -d)
mkdir -p "$HOMEDIR/config/Dravik"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Dravik\\Kavrilo - Provjera prometa\\User]\r\n"Package"="Probni 1 GB"\r\n' \
  >"$HOMEDIR/config/Dravik/Kavrilo - Provjera prometa.reg"
printf '[Paket Probni]\nOpis=Probni 1 GB\nLimitBlok=1024\n' >/usr/bin/kavrilo.ini
out=$(HOME=$HOMEDIR XDG_CONFIG_HOME=$HOMEDIR/config XDG_STATE_HOME=$HOMEDIR/state \
  XDG_RUNTIME_DIR=$HOMEDIR/run /usr/bin/kavrilo-check --status --json --user ivan || true)
rm -f /usr/bin/kavrilo.ini
rm -rf "$HOMEDIR"
case "$out" in
  *'"IncludedMB":1024'*) ;;
  *) echo "package.sh: the installed --status did not find the tariff file beside the program: $out" >&2; exit 1 ;;
esac
dpkg --purge kavrilo
! dpkg-query -W -f='${Status}' kavrilo 2>/dev/null | grep -q installed
echo "package.sh: installed, ran and removed $DEB"
