#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on and runs every test
# inside a private network namespace, so no packet leaves this machine.
# The exit code is the tests' result; a test that left a new folder or file
# in the source tree (or changed one) fails the run too.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${KYR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DKYR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

source scripts/suite.sh
suite_note_source_tree "$build_dir"
result=0
suite_ctest "$build_dir" --output-on-failure -j"$(nproc)" "$@" || result=$?
if ! suite_check_source_tree && [ "$result" -eq 0 ]; then
  result=1
fi
exit "$result"
