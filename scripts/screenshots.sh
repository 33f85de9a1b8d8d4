#!/usr/bin/env bash
# Regenerates the documentation's screenshots (docs/*.png) from the real main window,
# under a private Xvfb so nothing on the desktop is touched. Needs the test packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build_dir="${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
cmake -S "$FERRYWICK_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${FERRYWICK_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --target ferrywick_screenshots --parallel "$(nproc)"

# A private server on a free display, so a running desktop or test server is left alone.
trap stop_xvfb EXIT
start_xvfb

mkdir -p "$FERRYWICK_ROOT/docs"
DISPLAY="$XVFB_DISPLAY" "$build_dir/tools/screenshots/ferrywick_screenshots" "$FERRYWICK_ROOT/docs"
