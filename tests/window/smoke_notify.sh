#!/usr/bin/env bash
# Starts the real program under a virtual X display with a session bus of its own, a
# notification service and a portal that refuses the password: the program's first check
# must end in a desktop notification that says so, and SIGTERM still ends it.
set -euo pipefail
KAVRILO=$1
PEERS=$2

# shellcheck source=smoke_common.sh
. "$(dirname "$0")/smoke_common.sh"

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
