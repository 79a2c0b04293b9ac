#!/usr/bin/env bash
# Runs a command in a private desktop session of one of three kinds:
#   service  a private session bus with a real gnome-keyring-daemon, its login keyring unlocked
#   none     no session bus at all
#   silent   a private bus where the Secret Service takes calls and never answers
# KAVRILO_KEYRING tells the command which kind it runs in.
set -euo pipefail
MODE=$1; SILENT_SERVICE=$2; shift 2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 -p "$WORK/run" "$WORK/home"
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_DATA_HOME=$WORK/home/.local/share
export KAVRILO_KEYRING=$MODE
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION
# A bus without service files, so nothing starts by itself on it.
cat >"$WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK/run</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
case "$MODE" in
  service)
    # The daemon leaves with the bus; its control socket lies in the private runtime folder.
    dbus-run-session --config-file="$WORK/bus.conf" -- bash -c '
      # The login password of this throw-away session: the daemon creates the login keyring
      # (the default collection) with it and unlocks it.
      printf "session" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      "$@"' keyring-session "$@" ;;
  none)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/run/no-bus-here"
    "$@" ;;
  silent)
    dbus-run-session --config-file="$WORK/bus.conf" -- bash -c '
      coproc SILENT { exec "$0"; }
      trap "kill $SILENT_PID 2>/dev/null" EXIT
      read -r -t 20 line <&"${SILENT[0]}" && [ "$line" = ready ] || { echo "no silent service" >&2; exit 1; }
      "$@"' "$SILENT_SERVICE" "$@" ;;
  *) echo "keyring_session.sh: unknown mode $MODE" >&2; exit 2 ;;
esac
