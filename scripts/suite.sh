# Sourced by test.sh and tsan.sh: runs the tests of a build folder inside a
# private network namespace, and checks that they left the source tree as
# it was and no process running. Call from the source root.

# ctest in build folder $1 with the further arguments, inside a private
# network namespace that has only a loopback, so no test sends a packet
# beyond this machine. The route lets broadcasts to 255.255.255.255 reach the
# emulator there instead of failing with ENETUNREACH.
# Under the build's reaper (tools/reaper/): every process a test started
# that lost its parent comes back to it, and one still running after ctest
# (and a moment for what is still ending) fails the run, named with its
# command line and test, and is ended. Each test program runs under a
# reaper of its own as well, which fails that test; this one catches what
# escapes those, a test killed by its time-out among them.
suite_ctest() {
  local dir=$1
  shift
  local reaper=$dir/tests/kyr-reaper
  if [ ! -x "$reaper" ]; then
    echo "$(basename "$0"): $reaper is not built: the tests do not run without it" >&2
    return 1
  fi
  local run='ip link set lo up && ip route add 255.255.255.255/32 dev lo && cd "$0" && ctest "$@"'
  if [ "$(id -u)" -eq 0 ]; then
    "$reaper" -- unshare -n bash -c "$run" "$dir" "$@"
  else
    "$reaper" -- unshare -rn bash -c "$run" "$dir" "$@"
  fi
}

# What the source tree holds before the tests: its folders (build folders and
# .git left out) and what git reports as changed or new. Tests write only into
# temporary folders and the build folder, so neither may grow.
suite_source_folders() {
  find . \( -path ./.git -o -path './build' -o -path './build-*' -o -path "./${suite_build_dir#./}" \) -prune \
    -o -type d -print | LC_ALL=C sort
}
suite_git_changes() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git status --porcelain --untracked-files=all | LC_ALL=C sort
  fi
}

# Notes the source tree before the tests of build folder $1.
suite_note_source_tree() {
  suite_build_dir=$1
  suite_folders_before=$(suite_source_folders)
  suite_changes_before=$(suite_git_changes)
}

# Fails, naming them, when the tests left a new folder or file in the source
# tree or changed one since suite_note_source_tree.
suite_check_source_tree() {
  local new_folders new_changes
  new_folders=$(LC_ALL=C comm -13 <(echo "$suite_folders_before") <(suite_source_folders))
  new_changes=$(LC_ALL=C comm -13 <(echo "$suite_changes_before") <(suite_git_changes))
  if [ -n "$new_folders" ] || [ -n "$new_changes" ]; then
    echo "$(basename "$0"): the tests wrote into the source tree:" >&2
    [ -n "$new_folders" ] && printf '  new folder %s\n' $new_folders >&2
    [ -n "$new_changes" ] && printf '%s\n' "$new_changes" | sed 's/^/  /' >&2
    return 1
  fi
  return 0
}
