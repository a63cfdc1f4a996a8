#!/usr/bin/env bash
# Runs a window test program on an X server of its own, of a given screen
# size, so the test sees a real screen of that size (the offscreen platform
# has one of 800 x 600):
#   on-xvfb.sh [--wm] WIDTHxHEIGHT PROGRAM [ARGUMENTS]
# The X server (xvfb.sh) takes a display number no other one of the machine
# has, and goes with the test.
# With --wm a window manager (openbox) runs on that display too, as on an
# operator's desktop: it frames, places and maximises the windows - later
# than the program asks, as real ones do. The test starts once it manages
# the screen, is told its name in KYR_WINDOW_MANAGER, and the manager ends
# with the test.
set -euo pipefail
wm=
if [ "${1:-}" = --wm ]; then
  wm=openbox
  shift
fi
size=$1
shift
folder=$(mktemp -d)
xvfb=
manager=
finish() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$folder"
}
trap finish EXIT
# Up to a minute on a busy machine for each to come up: until TEST holds,
# while PID runs (else its LOG says why).
await() {   # await PID LOG TEST...
  local pid=$1 log=$2
  shift 2
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.05
  done
  echo "on-xvfb: never came: $*" >&2
  exit 1
}
"$(dirname "$0")/xvfb.sh" "$size" >"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
await "$xvfb" "$folder/xvfb.log" test -s "$folder/display"
display=$(head -n 1 "$folder/display")
[ -n "$display" ] || { echo "on-xvfb: the X server reported no display" >&2; exit 1; }
if [ -n "$wm" ]; then
  command -v openbox >/dev/null || { echo "on-xvfb: openbox is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  # Its settings and cache in the scratch folder, not the user's; it runs
  # the start-up command once it manages the screen.
  mkdir -p "$folder/home"
  DISPLAY=":$display" HOME="$folder/home" XDG_CONFIG_HOME="$folder/home" XDG_CACHE_HOME="$folder/home" \
    openbox --sm-disable --startup "touch $folder/managing" >"$folder/wm.log" 2>&1 &
  manager=$!
  await "$manager" "$folder/wm.log" test -e "$folder/managing"
fi
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb KYR_WINDOW_MANAGER="$wm" "$@" || status=$?
exit "$status"
