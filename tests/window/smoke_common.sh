# Sourced by the smoke tests: a work folder cleaned up at the end, private XDG folders, a
# virtual X display and a private session bus, so nothing of the real desktop can answer.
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
  xwininfo -root -tree 2>/dev/null | head -40 || true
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
# Leaks are the widget tests' business; here the X libraries' caches would only be noise.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QT_QPA_PLATFORM=xcb

# Let Xvfb pick a free display number itself.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 3>&-
wait_for 10 test -s "$WORK/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$WORK/display")

exec 4>"$WORK/bus"
dbus-daemon --session --nofork --nopidfile --print-address=4 >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
exec 4>&-
wait_for 10 test -s "$WORK/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS
