#!/usr/bin/env bash
# BM_ColdStart_Project/N of two builds of bench_startup_bench side by side:
# the two programs run alternately, round by round (the order swapped every
# other round), so a busy machine weighs on both alike. Each run's figure is
# the median over its seven children of their processor time to exit
# (cpu_ms) and of their time to first paint (median_ms); the script prints
# every round and then the medians over the rounds, and new over old.
#
# Usage: bench/compare_startup.sh NEW_BENCH OLD_BENCH [ROUNDS] [N]
#   NEW_BENCH, OLD_BENCH: bench_startup_bench of each build (a release
#   build with benchmarks on: cmake -S . -B build-bench
#   -DCMAKE_BUILD_TYPE=Release -DKYR_SANITIZE=OFF -DKYR_BUILD_BENCH=ON,
#   then cmake --build build-bench --target bench_startup_bench)
#   ROUNDS: rounds of one run of each (default 8); N: processors (256).
set -euo pipefail
new=$1
old=$2
rounds=${3:-8}
n=${4:-256}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# cpu_ms and median_ms of one run, or a line saying it failed.
one_run() {
  "$1" --benchmark_filter="^BM_ColdStart_Project/$n/" 2>&1 |
    awk 'function plain(v,  unit) {   # the console writes 1.2k for 1200
           unit = substr(v, length(v))
           if (unit == "k") return substr(v, 1, length(v) - 1) * 1000
           if (unit == "M") return substr(v, 1, length(v) - 1) * 1000000
           if (unit == "m") return substr(v, 1, length(v) - 1) / 1000
           return v + 0
         }
         /^BM_ColdStart_Project/ {
           for (i = 1; i <= NF; i++) {
             split($i, kv, "=")
             if (kv[1] == "cpu_ms") cpu = plain(kv[2])
             if (kv[1] == "median_ms") wall = plain(kv[2])
           }
         }
         END { if (cpu == "") { print "failed"; exit 1 } print cpu, wall }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

new_cpu=() old_cpu=() new_wall=() old_wall=()
printf '%-6s %12s %12s %12s %12s\n' round new_cpu_ms old_cpu_ms new_paint_ms old_paint_ms
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    read -r nc nw < <(one_run "$new")
    read -r oc ow < <(one_run "$old")
  else
    read -r oc ow < <(one_run "$old")
    read -r nc nw < <(one_run "$new")
  fi
  new_cpu+=("$nc") old_cpu+=("$oc") new_wall+=("$nw") old_wall+=("$ow")
  printf '%-6s %12s %12s %12s %12s\n' "$r" "$nc" "$oc" "$nw" "$ow"
done
nc=$(printf '%s\n' "${new_cpu[@]}" | median)
oc=$(printf '%s\n' "${old_cpu[@]}" | median)
nw=$(printf '%s\n' "${new_wall[@]}" | median)
ow=$(printf '%s\n' "${old_wall[@]}" | median)
printf '%-6s %12s %12s %12s %12s\n' median "$nc" "$oc" "$nw" "$ow"
awk -v nc="$nc" -v oc="$oc" -v nw="$nw" -v ow="$ow" \
  'BEGIN { printf "new/old: cpu %.3f, first paint %.3f\n", nc / oc, nw / ow }'
