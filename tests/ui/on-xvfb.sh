#!/usr/bin/env bash
# Runs a window test program on an X server of its own, of a given screen
# size, so the test sees a real screen of that size (the offscreen platform
# has one of 800 x 600):
#   on-xvfb.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS]
# The X server picks a free display number itself and goes with the test.
set -euo pipefail
size=$1
shift
folder=$(mktemp -d)
xvfb=
finish() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$folder"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
for _ in $(seq 1200); do   # up to a minute on a busy machine
  [ -s "$folder/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$folder/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
display=$(head -n 1 "$folder/display")
[ -n "$display" ] || { echo "on-xvfb: the X server reported no display" >&2; exit 1; }
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
