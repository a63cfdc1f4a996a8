#!/usr/bin/env bash
# Runs the whole test suite under ThreadSanitizer; not part of CI. Installs
# what is missing, builds everything with -fsanitize=thread in build-tsan/
# and runs every test inside the private network namespace test.sh uses.
# Extra arguments go to ctest (-R responsiveness, --repeat until-fail:5).
#
# The sanitizer is told of Qt's queued hand-over between threads by a
# preloaded library (tools/tsan/HandOver.cpp); tools/tsan/suppressions.txt
# names Qt's own orderings it cannot see. Every report goes to a file under
# build-tsan/tsan-reports/ (the program's name and process id in its name);
# the run ends with a count of them. The exit code is non-zero when a test
# failed, when any report was written, or when a test wrote into the source
# tree.
#
# KYR_TSAN_JOBS tests run at once (half the processors unless set); the
# tests' hang guards are KYR_TSAN_HANG_FACTOR (5) times the usual ones.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/suite.sh

./scripts/install-deps.sh

build_dir=build-tsan
cmake -S . -B "$build_dir" -DKYR_TSAN=ON -DKYR_HANG_FACTOR="${KYR_TSAN_HANG_FACTOR:-5}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

reports=$PWD/$build_dir/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"

export QT_QPA_PLATFORM=offscreen
# halt_on_error=0: one run collects every report; a program that wrote one
# still exits with 66, so its test fails. history_size=7 keeps the earlier
# access's stack for the long-running tests.
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan/suppressions.txt:log_path=$reports/tsan:log_exe_name=1:halt_on_error=0:history_size=7:second_deadlock_stack=1"
export LD_PRELOAD="$PWD/$build_dir/tsan/libkyr_tsan_handover.so${LD_PRELOAD:+:$LD_PRELOAD}"

jobs=${KYR_TSAN_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}
suite_note_source_tree "$build_dir"
result=0
suite_ctest "$build_dir" --output-on-failure -j"$jobs" "$@" || result=$?
unset LD_PRELOAD
if ! suite_check_source_tree && [ "$result" -eq 0 ]; then
  result=1
fi

# The count: every report, and those with a frame of our sources in the
# stacks of both accesses (a race between two pieces of our code).
summary=$(find "$reports" -type f -name 'tsan.*' -exec awk 'FNR == 1 { print "@@file " FILENAME } { print }' {} + | awk '
  function flush() {
    if (!open) return
    total++; kinds[kind]++; programs[program]++
    if (ours[1] && ours[2]) both++
    open = 0
  }
  /^@@file / { flush(); program = $2; sub(/.*\/tsan\./, "", program); sub(/\.[0-9]+$/, "", program); next }
  /WARNING: ThreadSanitizer:/ {
    flush(); open = 1; side = 0; ours[1] = ours[2] = 0
    kind = $0; sub(/.*ThreadSanitizer: /, "", kind); sub(/ \(pid=.*/, "", kind)
    next
  }
  !open { next }
  /^SUMMARY: ThreadSanitizer/ { flush(); next }
  /^  (Read|Write|Atomic)/ && side == 0 { side = 1; next }
  /^  Previous / { side = 2; next }
  /^  [A-Z]/ { side = 3; next }
  # A frame of ours: in one of our programs (not a shared library), from a
  # source file that is not a system header.
  /^    #[0-9]+ / && (side == 1 || side == 2) && $NF !~ /\.so[.0-9]*\+/ && $0 !~ / \/usr\// { ours[side] = 1 }
  END {
    flush()
    printf "%d reports, %d with a frame of ours on both sides\n", total, both
    for (k in kinds) printf "  %5d %s\n", kinds[k], k
    for (p in programs) printf "  %5d in %s\n", programs[p], p
  }')
echo "tsan.sh: ${summary:-0 reports} (in $reports)"
if [ -n "$(find "$reports" -type f -name 'tsan.*' -print -quit)" ] && [ "$result" -eq 0 ]; then
  result=1
fi
exit "$result"
