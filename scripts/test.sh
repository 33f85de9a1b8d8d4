#!/usr/bin/env bash
# Installs what is missing (runtime and test packages), builds, and runs every test; arguments
# go to ctest (e.g. -L unit, -R test_state). CI=1 (or FERRYWICK_FAIL_ON_SKIP=1) makes a
# skipped test fail the run. As root it also checks the Debian package and leaves two system
# accounts behind (see README: scripts/remove-test-accounts.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project -DBUILD_TESTING=ON

# sshd refuses to start without its privilege-separation folder.
if [ ! -d /run/sshd ]; then
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; else sudo mkdir -p /run/sshd; fi
fi

# GUI tests talk to a private X server.
trap stop_xvfb EXIT
if [ -z "${FERRYWICK_TEST_DISPLAY:-}" ]; then
  start_xvfb -noreset
  export FERRYWICK_TEST_DISPLAY="$XVFB_DISPLAY"
fi
export DISPLAY="$FERRYWICK_TEST_DISPLAY"
unset WAYLAND_DISPLAY

# In CI a skipped test fails: it did not run (tests/support/run-test.sh).
if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
  export FERRYWICK_FAIL_ON_SKIP="${FERRYWICK_FAIL_ON_SKIP:-1}"
fi

cd "${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
# Tests that share state say so with a RESOURCE_LOCK (tests/CMakeLists.txt); the rest overlap,
# which pays off because most of them wait on ssh, X or sway rather than on the CPU.
ctest --output-on-failure --timeout 900 --parallel "${FERRYWICK_TEST_JOBS:-$(($(nproc) * 2))}" "$@"

# The installable package (CI runs as root; dpkg needs it).
if [ "$(id -u)" -eq 0 ]; then
  "$FERRYWICK_ROOT/scripts/check-package.sh"
fi
