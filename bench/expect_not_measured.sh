#!/bin/sh
# Runs a benchmark program that must not measure: passes when it ends with a
# non-zero status and prints, as a line of its own, the first argument.
# Usage: expect_not_measured.sh LINE PROGRAM [ARGUMENT...]
line=$1
shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -eq 0 ]; then
  echo "expect_not_measured: $1 ended with status 0" >&2
  exit 1
fi
if ! printf '%s\n' "$out" | grep -qxF -- "$line"; then
  echo "expect_not_measured: no line \"$line\"" >&2
  exit 1
fi
