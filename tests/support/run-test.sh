#!/usr/bin/env bash
# Runs one test program for CTest. QtTest reports a skipped test function as passed; with
# FERRYWICK_FAIL_ON_SKIP=1 (CI sets it) a skip fails the run, because a test that skipped
# did not run.
set -uo pipefail

if [ "${FERRYWICK_FAIL_ON_SKIP:-0}" != 1 ]; then
  exec "$@"
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# CTest ends a test that runs too long by killing this shell alone; the program goes with it.
setpriv --pdeathsig TERM -- "$@" | tee "$log"
status=${PIPESTATUS[0]}
if grep -q '^SKIP   :' "$log"; then
  echo "FAIL!  : a skipped test counts as failed here (FERRYWICK_FAIL_ON_SKIP=1):"
  grep -A1 '^SKIP   :' "$log"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
