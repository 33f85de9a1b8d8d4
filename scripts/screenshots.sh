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
# The same window at 150 % and 200 %: the states where large text and a low window
# matter most. At 200 % the 1280 x 1024 screen leaves the window 512 points high.
scaled_shots=(paste-error paste-error-badge paste-recent-tray hosts host-editor-edit host-delete-dialog settings)
for scale in 150 200; do
  out="$FERRYWICK_ROOT/docs/scale-$scale"
  DISPLAY="$XVFB_DISPLAY" QT_SCALE_FACTOR="$(printf '%d.%02d' $((scale / 100)) $((scale % 100)))" \
    "$build_dir/tools/screenshots/ferrywick_screenshots" "$out" "${scaled_shots[@]}"
done
