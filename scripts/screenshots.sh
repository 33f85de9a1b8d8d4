#!/usr/bin/env bash
# Regenerates the documentation's screenshots (docs/*.png) from the real main window,
# under a private Xvfb so nothing on the desktop is touched. Needs the test packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build_dir="${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
cmake -S "$FERRYWICK_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${FERRYWICK_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --target ferrywick_screenshots --parallel "$(nproc)"

# The first free display from :90 up, so a running desktop or test server is left alone.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

mkdir -p "$FERRYWICK_ROOT/docs"
DISPLAY=":$display" "$build_dir/tools/screenshots/ferrywick_screenshots" "$FERRYWICK_ROOT/docs"
