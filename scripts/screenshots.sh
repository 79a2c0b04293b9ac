#!/usr/bin/env bash
# Renders the pictures in docs/ from the demonstration under a virtual display: the window's
# four pages, the history window and the tray gauge at 16 and 32 pixels. Rerun it after a
# change of the views. The demonstration's profile is a fresh one in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${1:-$ROOT/docs}
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target kavrilo kavrilo-demo-portal kavrilo_grab_window
KAVRILO=$ROOT/build/src/main/kavrilo
GRAB=$ROOT/build/tests/kavrilo_grab_window
SNI=$ROOT/tests/window/sni.py
mkdir -p "$OUT"

# shellcheck source=../tests/window/smoke_common.sh
. "$ROOT/tests/window/smoke_common.sh"
export HOME=$WORK/home
unset XDG_CACHE_HOME
# Croatian numbers and dates, as the program's users see them (Qt has the locale's data even
# where the C library has not).
unset LC_ALL LC_NUMERIC LC_TIME LANGUAGE
export LANG=hr_HR.UTF-8 LC_CTYPE=C.UTF-8
mkdir -p "$HOME"

"$SNI" watch >"$WORK/watcher.out" 2>"$WORK/watcher.log" &
PIDS+=($!)
wait_for 10 grep -q '^watching$' "$WORK/watcher.out" || fail "the tray host did not start"
"$KAVRILO" --demo >"$WORK/demo.log" 2>&1 &
PIDS+=($!)
wait_for 30 sh -c "[ \$(wc -l <'$WORK/watcher.out') -ge 2 ]" || fail "no tray item"
ITEM=$(sed -n 2p "$WORK/watcher.out")
checked() { [[ "$("$SNI" get "$ITEM" ToolTip)" == "[Demo] demo.korisnik: "*" %"* ]]; }
wait_for 30 checked || fail "the first check did not succeed"
both_checked() { [[ "$("$SNI" get "$ITEM" ToolTip)" == *"demo.vikendica: "*" %"* ]]; }
wait_for 30 both_checked || fail "the second account's check did not succeed"
echo "tooltip: $("$SNI" get "$ITEM" ToolTip | tr -d '\r' | paste -sd '|')"

# The top-level window whose title is exactly $1.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shoot() { # page title file
  "$KAVRILO" --demo --show "$1"
  local id=""
  wait_for 10 test -n "\$(window_id '$2')" || true
  id=$(window_id "$2")
  [ -n "$id" ] || fail "no window \"$2\""
  sleep 1 # drawn after it maps
  "$GRAB" "$id" "$OUT/$3" || fail "cannot take $3"
  echo "$OUT/$3"
}
MAIN="Kavrilo - Provjera prometa \\(demonstracija\\)"
shoot status "$MAIN" kavrilo-status.png
shoot cost "$MAIN" kavrilo-cost.png
shoot settings "$MAIN" kavrilo-settings.png
shoot about "$MAIN" kavrilo-about.png
shoot history "Kavrilo - Povijest provjera.*" kavrilo-history.png
for size in 16 32; do
  "$SNI" icon "$ITEM" "$size" "$OUT/kavrilo-gauge-$size.png"
  echo "$OUT/kavrilo-gauge-$size.png"
done
