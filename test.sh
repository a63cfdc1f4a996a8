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

# What the source tree holds before the tests: its folders (build folders and
# .git left out) and what git reports as changed or new. Tests write only into
# temporary folders and the build folder, so neither may grow.
source_folders() {
  find . \( -path ./.git -o -path './build' -o -path './build-*' -o -path "./${build_dir#./}" \) -prune \
    -o -type d -print | LC_ALL=C sort
}
git_changes() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git status --porcelain --untracked-files=all | LC_ALL=C sort
  fi
}
folders_before=$(source_folders)
changes_before=$(git_changes)

# The private namespace has only a loopback; the route lets broadcasts to
# 255.255.255.255 reach the emulator there instead of failing with ENETUNREACH.
run_tests='ip link set lo up && ip route add 255.255.255.255/32 dev lo && cd "$0" && ctest --output-on-failure -j"$(nproc)" "$@"'
result=0
if [ "$(id -u)" -eq 0 ]; then
  unshare -n bash -c "$run_tests" "$build_dir" "$@" || result=$?
else
  unshare -rn bash -c "$run_tests" "$build_dir" "$@" || result=$?
fi

new_folders=$(LC_ALL=C comm -13 <(echo "$folders_before") <(source_folders))
new_changes=$(LC_ALL=C comm -13 <(echo "$changes_before") <(git_changes))
if [ -n "$new_folders" ] || [ -n "$new_changes" ]; then
  echo "test.sh: the tests wrote into the source tree:" >&2
  [ -n "$new_folders" ] && printf '  new folder %s\n' $new_folders >&2
  [ -n "$new_changes" ] && printf '%s\n' "$new_changes" | sed 's/^/  /' >&2
  [ "$result" -eq 0 ] && result=1
fi
exit "$result"
