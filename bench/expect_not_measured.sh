#!/bin/sh
# Runs a benchmark program that must not measure: passes when it ends with
# the guard's status, 1, and prints, as a line of its own, the first
# argument. Any other status is not the guard's refusal: 0 measured, and a
# signal (a crash of the library, a sanitizer's abort) ends it with more.
# Usage: expect_not_measured.sh LINE PROGRAM [ARGUMENT...]
line=$1
shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -ne 1 ]; then
  echo "expect_not_measured: $1 ended with status $status, not the guard's 1" >&2
  exit 1
fi
if ! printf '%s\n' "$out" | grep -qxF -- "$line"; then
  echo "expect_not_measured: no line \"$line\"" >&2
  exit 1
fi
