#!/usr/bin/env bash
# Installs what is missing, builds the program as a release build (no
# sanitizers) in build-release/ and starts it, passing its arguments on.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = "--demo" ]; then
  echo "run.sh: --demo (a demo processor to connect to) is not available yet" >&2
  exit 2
fi

./scripts/install-deps.sh

build_dir=build-release
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKYR_SANITIZE=OFF \
  -DKYR_BUILD_TESTS=OFF -DKYR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target KYRVurezivPro kyr_configuration >/dev/null

exec "$build_dir/bin/KYRVurezivPro" "$@"
