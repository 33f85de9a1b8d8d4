#!/usr/bin/env bash
# Builds the benchmarks and runs them all on a private X server; every figure is printed
# beside the reference it is judged by, measured in the same run. Takes about eleven minutes (the
# idle cost alone is three programs times two one-minute phases; FERRYWICK_BENCH_IDLE_SECONDS
# shortens those, not the wait for the first update check, three minutes after the program's
# start). Run it as root: the copy and upload benchmarks drive the built program as the
# account ferrywick-bench, whose ~/.ssh/config names the loopback test server, and the idle
# cost is then measured with paste mode on (see bench/support/ProgramHome.h).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

build_dir="${FERRYWICK_BENCH_BUILD_DIR:-$FERRYWICK_ROOT/build-bench}"
install_missing "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S "$FERRYWICK_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" --parallel "${FERRYWICK_BENCH_JOBS:-$(nproc)}" --target \
  ferrywick ferrywick_bench_floor bench_copy_latency bench_drop_files bench_startup bench_idle bench_hostile_owner bench_stalled_server

trap stop_xvfb EXIT
if [ -z "${FERRYWICK_BENCH_DISPLAY:-}" ]; then
  # Between two launches of the start-up benchmark its watcher can be the only client; an X
  # server that resets when its last client leaves refuses the next connections for a moment.
  start_xvfb -noreset
  FERRYWICK_BENCH_DISPLAY="$XVFB_DISPLAY"
fi
export DISPLAY="$FERRYWICK_BENCH_DISPLAY"
unset WAYLAND_DISPLAY

echo "== Machine =="
echo "  CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores available"
echo "  memory: $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
echo "  kernel: $(uname -r); Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo '?')"
echo "  $(ssh -V 2>&1); running as $(id -un)"

failed=()
for bench in bench_copy_latency bench_drop_files bench_startup bench_idle bench_hostile_owner bench_stalled_server; do
  "$build_dir/bench/$bench" || failed+=("$bench")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
