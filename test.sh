#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on and runs every test
# inside a private network namespace, so no packet leaves this machine.
# The exit code is the tests' result.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${KYR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DKYR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The private namespace has only a loopback; the route lets broadcasts to
# 255.255.255.255 reach the emulator there instead of failing with ENETUNREACH.
run_tests='ip link set lo up && ip route add 255.255.255.255/32 dev lo && cd "$0" && ctest --output-on-failure -j"$(nproc)" "$@"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n bash -c "$run_tests" "$build_dir" "$@"
else
  exec unshare -rn bash -c "$run_tests" "$build_dir" "$@"
fi
