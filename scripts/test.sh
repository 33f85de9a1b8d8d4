#!/usr/bin/env bash
# Installs what is missing (runtime and test packages), builds, and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project -DBUILD_TESTING=ON

# sshd refuses to start without its privilege-separation folder.
if [ ! -d /run/sshd ]; then
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; else sudo mkdir -p /run/sshd; fi
fi

# GUI tests talk to a private X server.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${FERRYWICK_TEST_DISPLAY:-}" ]; then
  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export FERRYWICK_TEST_DISPLAY=":$display"
fi
export DISPLAY="$FERRYWICK_TEST_DISPLAY"
unset WAYLAND_DISPLAY

cd "${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
ctest --output-on-failure --timeout 900 "$@"

# The installable package (CI runs as root; dpkg needs it).
if [ "$(id -u)" -eq 0 ]; then
  "$FERRYWICK_ROOT/scripts/check-package.sh"
fi
