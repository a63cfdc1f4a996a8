#!/usr/bin/env bash
# Installs what is missing, builds the program as a release build (no
# sanitizers) in build-release/ and starts it, passing its arguments on.
# `./run.sh --demo` starts it instead on a demo processor (scripts/run-demo.sh).
set -euo pipefail
cd "$(dirname "$0")"

demo=0
if [ "${1:-}" = "--demo" ]; then
  demo=1
  shift
fi

./scripts/install-deps.sh

build_dir=build-release
targets=(KYRVurezivPro kyr_configuration)
[ "$demo" -eq 1 ] && targets+=(kyr-emulator kyr-demo-project)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKYR_SANITIZE=OFF \
  -DKYR_BUILD_TESTS=OFF -DKYR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" >/dev/null

if [ "$demo" -eq 1 ]; then
  exec ./scripts/run-demo.sh "$build_dir" "$@"
fi
exec "$build_dir/bin/KYRVurezivPro" "$@"
