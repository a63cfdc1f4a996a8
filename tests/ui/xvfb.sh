#!/usr/bin/env bash
# Runs an X server (Xvfb) of the given screen size on a display number no
# other X server of this machine has, writes that number to its output once
# the server takes connections, and runs until the server ends; ended
# (TERM, INT, HUP), it ends the server.
#   xvfb.sh WIDTHxHEIGHT
#
# The number is claimed through the server's lock file (/tmp/.X<n>-lock),
# which every X server of the machine honours whatever network namespace it
# runs in. A server left to pick its own number (-displayfd) takes no lock:
# one in another namespace - another test run, a test's own - could then
# take the same number, and with it the socket file /tmp/.X11-unix/X<n>
# that a client in yet another namespace connects through.
set -uo pipefail
size=$1
server=
ready=0
trap 'ready=1' USR1
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; exit 0' TERM INT HUP
# Numbers of 100 up: a desktop's own servers take the first ones.
for display in $(seq 100 1099); do
  [ -e "/tmp/.X$display-lock" ] && kill -0 "$(tr -dc 0-9 <"/tmp/.X$display-lock" 2>/dev/null)" 2>/dev/null && continue
  # A server that starts with USR1 ignored tells its parent, this script,
  # with USR1 that it takes connections.
  (trap '' USR1; exec Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >&2) &
  server=$!
  # A hang guard of a minute for a busy machine.
  for _ in $(seq 1200); do
    [ "$ready" -eq 1 ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$ready" -eq 1 ]; then
    # It says so again at each reset (its last client gone), which would
    # end the wait below early.
    trap '' USR1
    echo "$display"
    wait "$server"
    exit $?
  fi
  # Taken meanwhile (its lock or its socket), or never came: the next one.
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
done
echo "xvfb.sh: no free display number from 100 to 1099" >&2
exit 1
