#!/usr/bin/env bash
# The demonstration under a virtual X display and a session bus of its own, beside the user's
# own program: its first check succeeds against its own portal, its tray item says it is a
# demonstration, a warning is announced, `--demo --show` reaches it (not the user's program),
# and SIGTERM ends it and its portal. Started as the settings page's button starts it, its
# window opens; with a portal that does not start, a window says why. The user's settings,
# state and keyring stay untouched.
set -euo pipefail
KAVRILO=$1
STORE_SETTINGS=$2
PEERS=$3
TITLE="Kavrilo - Provjera prometa"
DEMO_TITLE="$TITLE (demonstracija)"

# shellcheck source=smoke_common.sh
. "$(dirname "$0")/smoke_common.sh"

export HOME=$WORK/home
unset XDG_CACHE_HOME
mkdir -p "$HOME"
PROFILE=$HOME/.cache/kavrilo-demo

# The user's own program, set up, with a portal that refuses at once.
"$STORE_SETTINGS" smoke.user smoke.password
SETTINGS="$XDG_CONFIG_HOME/Dravik/$TITLE.reg"
awk '{print} /\\Application\]\r?$/ {printf "\"PortalAddress\"=\"https://127.0.0.1:1\"\r\n"}' \
  "$SETTINGS" >"$WORK/settings.reg" && cp "$WORK/settings.reg" "$SETTINGS"
snapshot() { (cd "$WORK" && find config state -printf '%p %s %m %T@\n' | sort && cat "$SETTINGS"); }

"$PEERS" notifications >"$WORK/notices.log" 2>&1 &
PIDS+=($!)
wait_for 10 grep -q '^ready' "$WORK/notices.log" || fail "the notification service did not start"
SNI="$(dirname "$0")/sni.py"
"$SNI" watch >"$WORK/watcher.out" 2>"$WORK/watcher.log" &
PIDS+=($!)
wait_for 10 grep -q '^watching$' "$WORK/watcher.out" || fail "the watcher did not start"

"$KAVRILO" >"$WORK/user.log" 2>&1 &
USER_PID=$!
PIDS+=($USER_PID)
wait_for 30 sh -c "[ \$(wc -l <'$WORK/watcher.out') -ge 2 ]" || fail "the user's item did not register"
# Its start has settled (autostart brought in line, first state written): from here on the
# demonstration must change nothing of the user's.
sleep 1
snapshot >"$WORK/before.txt"

"$KAVRILO" --demo >"$WORK/demo.log" 2>&1 &
DEMO_PID=$!
PIDS+=($DEMO_PID)
wait_for 30 sh -c "[ \$(wc -l <'$WORK/watcher.out') -ge 3 ]" || fail "the demonstration's item did not register"
ITEM=$(sed -n 3p "$WORK/watcher.out")
tip() { "$SNI" get "$ITEM" ToolTip; }
first_check_done() { [[ "$(tip)" == "[Demo] demo.korisnik: "*" %"* ]]; }
wait_for 30 first_check_done || fail "no successful first check: \"$(tip)\""
[[ "$(tip)" == *$'\n'"demo.vikendica: "* ]] || fail "the tooltip has no line of the second account: \"$(tip)\""
echo "first check: $(tip)"
kill -0 "$USER_PID" || fail "the user's program ended"

wait_for 10 grep -q "^NOTIFY" "$WORK/notices.log" || fail "no warning announced"
echo "announced: $(grep -m1 '^NOTIFY' "$WORK/notices.log")"
wait_for 5 grep -q "Ovo je demonstracija" "$WORK/notices.log" ||
  fail "the first notification does not say it is a demonstration"

# A second start with --demo reaches the demonstration, which shows its window.
timeout 10 "$KAVRILO" --demo --show cost >"$WORK/again.log" 2>&1 || fail "--demo --show failed"
demo_window() { xwininfo -root -children | grep -qF "\"$DEMO_TITLE\""; }
wait_for 10 demo_window || fail "no window titled \"$DEMO_TITLE\""
echo "window: $DEMO_TITLE"

ls "$PROFILE"/kavrilo_*.log >/dev/null 2>&1 || fail "no check log in the profile"
[ -s "$PROFILE/config/Dravik/$TITLE.reg" ] || fail "no settings in the profile"
PORTAL_PIDS=$(pgrep -f "kavrilo-demo-portal $PROFILE" || true)
[ -n "$PORTAL_PIDS" ] || fail "no portal process"

kill -TERM "$DEMO_PID"
rc=0
wait "$DEMO_PID" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
for pid in $PORTAL_PIDS; do
  wait_for 5 sh -c "! kill -0 $pid 2>/dev/null" || fail "the portal outlived the demonstration"
done
echo "ended with its portal"

# As the settings page's button starts it: the window opens on the status page at once.
no_demo_window() { ! demo_window; }
wait_for 10 no_demo_window || fail "the demonstration's window outlived it"
"$KAVRILO" --demo --show status >"$WORK/button.log" 2>&1 &
BUTTON_PID=$!
PIDS+=("$BUTTON_PID")
wait_for 30 demo_window || fail "the demonstration's window did not open"
sleep 1 # its handler of SIGTERM is set up just after
kill -TERM "$BUTTON_PID"
wait "$BUTTON_PID" || fail "the demonstration did not end after SIGTERM"
echo "opened its window"

# One whose portal does not start says so in a window, in Croatian.
mkdir "$WORK/alone"
cp "$KAVRILO" "$WORK/alone/kavrilo"
printf '#!/bin/sh\nexit 1\n' >"$WORK/alone/kavrilo-demo-portal"
chmod +x "$WORK/alone/kavrilo-demo-portal"
wait_for 10 no_demo_window || fail "the demonstration's window outlived it"
"$WORK/alone/kavrilo" --demo --show status >"$WORK/broken.log" 2>&1 &
BROKEN_PID=$!
PIDS+=("$BROKEN_PID")
wait_for 30 demo_window || fail "no window says why the demonstration did not start"
grep -q "Demonstracija se ne može pokrenuti: njezin portal se nije pokrenuo." "$WORK/broken.log" ||
  fail "no reason given"
kill -TERM "$BROKEN_PID" 2>/dev/null || true
wait "$BROKEN_PID" 2>/dev/null || true
echo "said why it did not start"

snapshot >"$WORK/after.txt"
diff "$WORK/before.txt" "$WORK/after.txt" || fail "the user's folders changed"
kill -0 "$USER_PID" || fail "the user's program ended"
echo "demonstration smoke test passed"
