#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on, every library instrumented for coverage) in
# build-fuzz/ and runs them long.
#
#   fuzz/run.sh [-n runs] [-t seconds] [-j parallel] [-w workers] [harness ...]
#
#   -n  executions per harness (default 1000000; with -w, per worker)
#   -t  stop each harness after this many seconds instead
#   -j  how many harnesses run at the same time (default 1)
#   -w  processes per harness, sharing its working corpus (default 1); the
#       table adds up their executions
#   harness: a name from fuzz/*_fuzz.cpp without "_fuzz" (packet, zfunc, ...);
#            all of them when none is named
#
# Each harness starts from its committed corpus (fuzz/corpus/<name>/) and
# grows a working copy in build-fuzz/corpus/<name>/; the committed corpus is
# never written. A finding is saved in build-fuzz/findings/<name>/ and the
# harness's log in build-fuzz/logs/<name>.log (<name>.<k>.log per worker). The
# function-set harnesses talk to a fake transport that answers with the
# fuzzer's bytes; only the receive harness opens sockets and a
# pseudo-terminal, inside a network namespace of its own (it needs root, or
# a user namespace), so nothing it sends leaves the process's own loopback.
# The table at the end gives each harness's executions.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=""
parallel=1
workers=1
while getopts "n:t:j:w:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for f in fuzz/*_fuzz.cpp; do
    n=$(basename "$f" _fuzz.cpp)
    harnesses+=("$n")
  done
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
out=build-fuzz
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DKYR_SANITIZE=ON -DKYR_FUZZ=ON -DKYR_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for n in "${harnesses[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$out" -j"${KYR_FUZZ_BUILD_JOBS:-3}" --target "${targets[@]}"

# No allocation stacks and a small quarantine: the harnesses allocate a lot
# and would spend most of their time recording stacks. A finding still stops
# the run; replay it with ASAN_OPTIONS=detect_leaks=1 for the full report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$out/logs"

run_one() {
  local n=$1 k=$2
  local corpus="$out/corpus/$n" findings="$out/findings/$n"
  local log="$out/logs/$n.log"
  [ "$workers" -gt 1 ] && log="$out/logs/$n.$k.log"
  local limit=(-runs="$runs")
  [ -n "$seconds" ] && limit=(-max_total_time="$seconds")
  # Per input: 20 s, and the memory libFuzzer allows by default. Pictures
  # are sized from their header before they are decoded, so that harness
  # holds each input to 2 s and 512 MB: a slow or huge decode is a finding.
  local per_input=(-timeout=20)
  [ "$n" = picture ] && per_input=(-timeout=2 -rss_limit_mb=512)
  # stdout is closed (-close_fd_mask=1): the transfers print progress lines.
  local rc=0
  "$out/fuzz/fuzz_$n" "${limit[@]}" -close_fd_mask=1 -print_final_stats=1 "${per_input[@]}" \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || rc=$?
  echo "$rc" >>"$out/logs/$n.status"
}

for n in "${harnesses[@]}"; do
  rm -f "$out/logs/$n.status" "$out/logs/$n".*.log
  mkdir -p "$out/corpus/$n" "$out/findings/$n"
  cp -n fuzz/corpus/"$n"/* "$out/corpus/$n"/ 2>/dev/null || true
  for k in $(seq 1 "$workers"); do
    while [ "$(jobs -rp | wc -l)" -ge "$((parallel * workers))" ]; do sleep 1; done
    run_one "$n" "$k" &
  done
done
wait

status=0
printf '%-12s %14s  %s\n' harness executions result
for n in "${harnesses[@]}"; do
  if [ -s "$out/logs/$n.status" ] && ! grep -qv '^0$' "$out/logs/$n.status"; then
    result=clean
  else
    result="FINDING (see $out/logs/$n*.log and $out/findings/$n/)"
    status=1
  fi
  logs=("$out/logs/$n.log")
  [ "$workers" -gt 1 ] && logs=("$out/logs/$n".*.log)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{ s += $1 } END { print s }')
  printf '%-12s %14s  %s\n' "$n" "${execs:-?}" "$result"
done
exit $status
