#!/usr/bin/env bash
# Starts the real program under a virtual X display: without a tray host its window shows at
# start; with one (trayer) it starts hidden with its icon in the tray, a second start shows
# the first one's window and steps back, and SIGTERM ends it within two seconds. Then, under a
# tray host of the session bus (StatusNotifierItem, as today's panels are): its item's title,
# icon sizes, menu, tooltip after a check, and a click opening the window. Last, with a
# stand-in session manager (third argument): a cancelled logout leaves it running, and the
# session's end ends it within two seconds, without a question even on a first run.
set -euo pipefail
KAVRILO=$1
STORE_SETTINGS=$2
XSMP_MANAGER=${3:-}
TITLE="Kavrilo - Provjera prometa"
# Windows of the program, by their X class hint's instance (the class is the title).
INSTANCE='("kavrilo" '

# shellcheck source=smoke_common.sh
. "$(dirname "$0")/smoke_common.sh"

"$STORE_SETTINGS" smoke.user smoke.password

# The program's top-level window: its map state, or "none" before it was ever created.
window_state() {
  local id
  id=$(xwininfo -root -children | awk -v t="\"$TITLE\": (\"kavrilo\"" 'index($0, t) {print $1; exit}')
  if [ -z "$id" ]; then echo none; return; fi
  xwininfo -id "$id" | awk '/Map State:/ {print $3}'
}
window_viewable() { [ "$(window_state)" = IsViewable ]; }
# The icon is a window of ours embedded in the tray host's panel.
tray_icon_present() {
  local panel
  panel=$(xwininfo -root -children | awk '/\("panel" "trayer"\)/ {print $1; exit}')
  [ -n "$panel" ] && xwininfo -id "$panel" -tree | grep -q "$INSTANCE"
}
stop_within_two_seconds() { # pid [command that asks for the end]
  local start end
  start=$(date +%s%N)
  if [ $# -gt 1 ]; then "${@:2}"; else kill -TERM "$1"; fi
  # A program that does not end would hold the test up until its timeout.
  (sleep 5 && kill -KILL "$1" 2>/dev/null) &
  local watchdog=$!
  local rc=0
  wait "$1" || rc=$?
  end=$(date +%s%N)
  kill "$watchdog" 2>/dev/null || true
  local ms=$(((end - start) / 1000000))
  echo "ended ${ms} ms after the request, exit code $rc"
  [ "$rc" -eq 0 ] || fail "exit code $rc after the request to end"
  [ "$ms" -lt 2000 ] || fail "took ${ms} ms to end"
}

# 1. No tray host: the window is the only way in, so it shows at start.
"$KAVRILO" >"$WORK/first.log" 2>&1 &
FIRST=$!
PIDS+=($FIRST)
wait_for 30 window_viewable || fail "without a tray the window did not show"
echo "no tray host: window shown at start"
stop_within_two_seconds "$FIRST"

# 2. With a tray host: hidden at start, icon in the tray.
trayer --edge top --align right --widthtype request --height 24 >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
wait_for 10 sh -c 'xwininfo -root -children | grep -q "\"panel\" \"trayer\""' || fail "no tray host"
"$KAVRILO" >"$WORK/second.log" 2>&1 &
FIRST=$!
PIDS+=($FIRST)
wait_for 30 tray_icon_present || fail "the tray icon did not appear"
echo "tray host: icon appeared"
window_viewable && fail "the window showed at start although the settings are complete"

# 3. A second start shows the first one's window and ends by itself.
START=$(date +%s)
timeout 10 "$KAVRILO" >"$WORK/again.log" 2>&1 || fail "second start did not end cleanly"
echo "second start ended after $(($(date +%s) - START)) s"
wait_for 5 window_viewable || fail "the second start did not show the first one's window"
kill -0 "$FIRST" || fail "the first program ended"
echo "second start: first window shown"

# 4. SIGTERM ends it as the exit item does, also with the window open.
stop_within_two_seconds "$FIRST"
wait_for 5 sh -c "! xwininfo -root -tree | grep -q '$INSTANCE'" ||
  fail "a window of the program outlived it"
echo "ended by SIGTERM"

# 5. A tray host on the session bus. trayer stays up: the icon must not land there as well.
SNI="$(dirname "$0")/sni.py"
"$SNI" watch >"$WORK/watcher.out" 2>"$WORK/watcher.log" &
PIDS+=($!)
wait_for 10 grep -q '^watching$' "$WORK/watcher.out" || fail "the watcher did not start"
# A portal that refuses at once, so that a check ends quickly (in an error).
SETTINGS="$XDG_CONFIG_HOME/Dravik/$TITLE.reg"
awk '{print} /\\Application\]\r?$/ {printf "\"PortalAddress\"=\"https://127.0.0.1:1\"\r\n"}' \
  "$SETTINGS" >"$WORK/settings.reg" && cp "$WORK/settings.reg" "$SETTINGS"
"$KAVRILO" >"$WORK/sni.log" 2>&1 &
FIRST=$!
PIDS+=($FIRST)
wait_for 30 sh -c "[ \$(wc -l <'$WORK/watcher.out') -ge 2 ]" || fail "the item did not register"
ITEM=$(sed -n 2p "$WORK/watcher.out")
item() { "$SNI" get "$ITEM" "$1"; }
echo "session bus tray host: item $ITEM registered"
[ "$(item Title)" = "$TITLE" ] || fail "the item's title is \"$(item Title)\""
[ "$(item Id)" = "$TITLE" ] || fail "the item's id is \"$(item Id)\""
# Every size a whole multiple of the 16 x 16 gauge, each image its pixels enlarged as blocks.
[ "$(item IconPixmap)" = "16 32 48 64" ] || fail "the item's icon sizes are: $(item IconPixmap)"
echo "title, id and icon sizes 16 32 48 64 read back"
tray_icon_present && fail "the icon went to the XEmbed tray as well"
window_viewable && fail "the window showed at start although the settings are complete"
"$SNI" menu "$ITEM" "_Osvježi" || fail "the menu's refresh entry could not be clicked"
tip_after_check() { item ToolTip | grep -q '^Greška: '; }
wait_for 30 tip_after_check || fail "no tooltip of a finished check: \"$(item ToolTip)\""
item ToolTip | grep -q '^Provjera: ' || fail "the tooltip has no check time: \"$(item ToolTip)\""
[ "$(item IconPixmap)" = "16 32 48 64" ] || fail "the gauge's sizes are: $(item IconPixmap)"
echo "check from the menu: tooltip \"$(item ToolTip | head -n1)\""
"$SNI" activate "$ITEM" || fail "Activate failed"
wait_for 5 window_viewable || fail "Activate did not open the window"
echo "Activate opened the window"
stop_within_two_seconds "$FIRST"

# 6. The desktop session, on a first run (the settings page open).
if [ -n "$XSMP_MANAGER" ]; then
  coproc SM { "$XSMP_MANAGER" 2>"$WORK/xsmp.log"; }
  PIDS+=($SM_PID)
  sm_says() { # word: waits for the session manager to report it
    local line
    while read -r -t 15 line <&"${SM[0]}"; do [ "$line" = "$1" ] && return 0; done
    return 1
  }
  read -r -t 10 ADDRESS <&"${SM[0]}" || fail "the session manager did not start"
  mkdir -p "$WORK/first-config"
  SESSION_MANAGER=${ADDRESS#SESSION_MANAGER=} XDG_CONFIG_HOME=$WORK/first-config \
    "$KAVRILO" >"$WORK/session.log" 2>&1 &
  FIRST=$!
  PIDS+=($FIRST)
  sm_says saved || fail "the program did not join the session"
  wait_for 30 window_viewable || fail "the first run did not open the settings"
  echo logout >&"${SM[1]}"
  sm_says cancelled || fail "the logout was not answered"
  sleep 1
  kill -0 "$FIRST" 2>/dev/null || fail "a cancelled logout ended the program"
  echo "cancelled logout: still running"
  end_session() { echo die >&"${SM[1]}"; }
  stop_within_two_seconds "$FIRST" end_session
fi
echo "smoke test passed"
