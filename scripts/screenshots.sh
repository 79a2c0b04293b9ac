#!/usr/bin/env bash
# Renders the pictures in docs/ from the demonstration under a virtual display: the window's
# four pages, the history window and the tray gauge at 16 and 32 pixels. Rerun it after a
# change of the views. The demonstration's profile is a fresh one in a temporary folder.
#
#   scripts/screenshots.sh [FOLDER]       the pictures of docs/ (into FOLDER when given)
#   scripts/screenshots.sh --three FOLDER a household of three: a third account with an
#                                         e-mail address for its name stored beside the
#                                         demonstration's two; the status page and the history
#                                         window of each account, and the tray gauge
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
THIRD=""
if [ "${1:-}" = --three ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [FOLDER] | --three FOLDER" >&2; exit 2; }
  THIRD=ivan.horvat@example.hr
  shift
fi
OUT=${1:-$ROOT/docs}
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target kavrilo kavrilo-demo-portal kavrilo_grab_window \
  ${THIRD:+kavrilo-check}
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
if [ -n "$THIRD" ]; then
  # The demonstration's profile as its portal lays it out (without input the portal ends at
  # once), and a third account stored in it as kavrilo-check stores one: scrambled in the
  # settings file, as the demonstration keeps its own, with no keyring to answer. The window
  # reads the household when it starts.
  PROFILE=$HOME/.cache/kavrilo-demo
  "$ROOT/build/src/main/kavrilo-demo-portal" "$PROFILE" </dev/null >"$WORK/layout.log" 2>&1 ||
    fail "the demonstration's profile was not laid out"
  echo demo | XDG_CONFIG_HOME=$PROFILE/config XDG_STATE_HOME=$PROFILE/state \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/run/no-bus-here \
    "$ROOT/build/src/tools/kavrilo-check" --store-account "$THIRD" --package "Napredni 15 GB" \
    --speed "ADSL 8192/768 kbit/s" --tariffs "$PROFILE/kavrilo.ini" >"$WORK/store.log" 2>&1 ||
    fail "the third account was not stored"
  grep -q "scrambled in the settings file" "$WORK/store.log" || fail "the password went elsewhere"
fi
"$KAVRILO" --demo >"$WORK/demo.log" 2>&1 &
PIDS+=($!)
wait_for 30 sh -c "[ \$(wc -l <'$WORK/watcher.out') -ge 2 ]" || fail "no tray item"
ITEM=$(sed -n 2p "$WORK/watcher.out")
ACCOUNTS=2
[ -z "$THIRD" ] || ACCOUNTS=3
# A share on every account's line (the names may be shortened to fit).
shares() { [ "$("$SNI" get "$ITEM" ToolTip | grep -c '[0-9] %')" -ge "$1" ]; }
checked() { [[ "$("$SNI" get "$ITEM" ToolTip)" == "[Demo] demo.korisnik: "*" %"* ]]; }
if [ -z "$THIRD" ]; then
  wait_for 30 checked || fail "the first check did not succeed"
fi
wait_for 60 shares "$ACCOUNTS" || fail "not every account's check succeeded"
echo "tooltip: $("$SNI" get "$ITEM" ToolTip | tr -d '\r' | paste -sd '|')"

# The top-level window whose title is exactly $1.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
window_up() { [ -n "$(window_id "$1")" ]; }
shoot() { # page title file
  "$KAVRILO" --demo --show "$1"
  local id=""
  wait_for 10 window_up "$2" || true
  id=$(window_id "$2")
  [ -n "$id" ] || fail "no window \"$2\""
  sleep 1 # drawn after it maps
  "$GRAB" "$id" "$OUT/$3" || fail "cannot take $3"
  echo "$OUT/$3"
}
MAIN="Kavrilo - Provjera prometa \\(demonstracija\\)"
HISTORY="Kavrilo - Povijest provjera.*"
if [ -n "$THIRD" ]; then
  # The window's chooser, at its top, picks each account in turn; the history window then
  # shows the chosen one, named in its title.
  NAMES=(demo.korisnik demo.vikendica "$THIRD")
  for index in 0 1 2; do
    "$KAVRILO" --demo --show status
    wait_for 10 window_up "$MAIN" || fail "no main window"
    sleep 1
    xdotool mousemove --window "$(window_id "$MAIN")" 60 12 click 1
    sleep 1
    xdotool key Home
    for _ in $(seq "$index"); do xdotool key Down; done
    xdotool key Return
    shoot status "$MAIN" "kavrilo-status-$((index + 1)).png"
    shoot history "Kavrilo - Povijest provjera \\(${NAMES[index]}\\)" \
      "kavrilo-history-$((index + 1)).png"
  done
else
shoot status "$MAIN" kavrilo-status.png
shoot cost "$MAIN" kavrilo-cost.png
shoot settings "$MAIN" kavrilo-settings.png
shoot about "$MAIN" kavrilo-about.png
shoot history "$HISTORY" kavrilo-history.png
fi
for size in 16 32; do
  "$SNI" icon "$ITEM" "$size" "$OUT/kavrilo-gauge-$size.png"
  echo "$OUT/kavrilo-gauge-$size.png"
done
