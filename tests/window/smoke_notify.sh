#!/usr/bin/env bash
# Starts the real program under a virtual X display with a session bus of its own, a
# notification service and a portal that refuses the password: the program's first check
# must end in a desktop notification that says so, and SIGTERM still ends it.
set -euo pipefail
KAVRILO=$1
PEERS=$2

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$WORK"/*.log; do echo "--- $(basename "$log")"; cat "$log"; done
  exit 1
}
wait_for() { # seconds, command...
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

mkdir -p "$WORK/config" "$WORK/state" "$WORK/run"
chmod 700 "$WORK/run"
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state XDG_RUNTIME_DIR=$WORK/run
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QT_QPA_PLATFORM=xcb

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 3>&-
wait_for 10 test -s "$WORK/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$WORK/display")

dbus-daemon --session --nofork --nopidfile --print-address=1 >"$WORK/bus" 2>"$WORK/bus.log" &
PIDS+=($!)
wait_for 10 test -s "$WORK/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS

"$PEERS" notifications >"$WORK/notices.log" 2>&1 &
PIDS+=($!)
wait_for 10 grep -q '^ready' "$WORK/notices.log" || fail "the notification service did not start"

"$PEERS" portal >"$WORK/portal.out" 2>"$WORK/portal.log" &
PIDS+=($!)
wait_for 10 test -s "$WORK/portal.out" || fail "the portal did not start"
read -r BASE CAFILE <"$WORK/portal.out"
"$PEERS" settings "$BASE" "$CAFILE" || fail "settings not stored"

"$KAVRILO" >"$WORK/kavrilo.log" 2>&1 &
KAVRILO_PID=$!
PIDS+=($KAVRILO_PID)
EXPECTED=$(printf 'NOTIFY\tKavrilo - Provjera prometa\tPortal je odbio prijavu\tPogrešna lozinka. ')
wait_for 30 grep -qF "$EXPECTED" "$WORK/notices.log" || fail "no announcement of the refused login"
echo "announcement seen: $(grep -F NOTIFY "$WORK/notices.log" | head -n1)"
[ "$(grep -c '^NOTIFY' "$WORK/notices.log")" -eq 1 ] || fail "more than one announcement"

kill -TERM "$KAVRILO_PID"
rc=0
wait "$KAVRILO_PID" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
echo "notification smoke test passed"
