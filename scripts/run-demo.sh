#!/usr/bin/env bash
# The demo run, started by `./run.sh --demo` after the release build:
#   scripts/run-demo.sh BUILD_DIR [program arguments]
#
# Makes a scratch application folder holding hard links to the program and
# to Configuration/, starts the processor emulator on the committed demo
# fixture (tools/demo/demo-processor.txt) on 127.0.0.1 at a port it reports
# (and on the broadcast ports of the processor and of its WiFi module),
# writes there, through the program's own project code (kyr-demo-project), a
# project whose one processor connects to it over TCP, and starts the
# program. Program and emulator run in a private network namespace (lo only,
# with the broadcast route), so nothing of the demo reaches the operator's
# network; the X11 display's socket stays reachable. The emulator stops when
# the program ends, and the scratch folder goes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
bin="$build/bin"
for tool in KYRVurezivPro kyr-emulator kyr-demo-project; do
  [ -x "$bin/$tool" ] || { echo "run-demo: $bin/$tool is missing" >&2; exit 1; }
done

# Below the build folder, so the hard links stay on one file system.
scratch=$(mktemp -d "$build/demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
ln "$bin/KYRVurezivPro" "$scratch/KYRVurezivPro"
mkdir "$scratch/Configuration"
ln "$bin"/Configuration/*.xml "$scratch/Configuration/"

# Runs inside the namespace: $1 bin folder, $2 fixture, $3 scratch, then the
# program's arguments.
inside='
set -euo pipefail
bin=$1 fixture=$2 scratch=$3
shift 3
ip link set lo up
ip route add 255.255.255.255/32 dev lo
# The broadcast ports too: the network and WiFi dialogs search by broadcast.
"$bin/kyr-emulator" --tcp 0 --udp 5008 --text-udp 13769 --fixture "$fixture" >"$scratch/emulator.log" 2>&1 &
emulator=$!
trap '"'"'kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true'"'"' EXIT
port=
for _ in $(seq 200); do
  port=$(sed -n "s/^tcp 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p" "$scratch/emulator.log")
  [ -n "$port" ] && break
  kill -0 "$emulator" 2>/dev/null || { cat "$scratch/emulator.log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "run-demo: the emulator reported no port" >&2; exit 1; }
echo "run-demo: demo processor KYR-T32 on 127.0.0.1:$port (emulator pid $emulator)"
"$bin/kyr-demo-project" "$scratch" "$port"
# The association the program writes at its start goes to the scratch folder
# too: it names a program that is gone after the demo. A session without a
# runtime folder (root, a bare X server) gets one there, so Qt has no reason
# to complain on the terminal.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$scratch/runtime"
  export XDG_RUNTIME_DIR="$scratch/runtime"
fi
XDG_DATA_HOME="$scratch/share" "$scratch/KYRVurezivPro" "$@"
'

if [ "$(id -u)" -eq 0 ]; then
  unshare -n bash -c "$inside" bash "$bin" "$root/tools/demo/demo-processor.txt" "$scratch" "$@"
else
  unshare -rn bash -c "$inside" bash "$bin" "$root/tools/demo/demo-processor.txt" "$scratch" "$@"
fi
