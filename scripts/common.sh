#!/usr/bin/env bash
# Shared by the scripts: package lists, installing what is missing, building, a private X server.
set -euo pipefail

FERRYWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

RUNTIME_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-wayland
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  qcoro-qt6-dev libicu-dev libwayland-dev libwayland-bin libxcb1-dev libxcb-xfixes0-dev
  qt6-image-formats-plugins fonts-material-design-icons-iconfont openssh-client
)
TEST_PACKAGES=(
  qml6-module-qttest openssh-server cron xvfb xauth xclip xdotool trayer
  sway wl-clipboard desktop-file-utils man-db dbus-daemon dbus at-spi2-core python3-pyatspi
  scrot
)

# apt-get that waits for another package manager (unattended upgrades, a second run) to finish
# instead of failing at once.
APT_GET=(apt-get -o DPkg::Lock::Timeout=300)

# Installs every package of the given lists that is not installed yet.
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" "${APT_GET[@]}" update -q
  "${sudo[@]}" "${APT_GET[@]}" install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/ (or $FERRYWICK_BUILD_DIR).
build_project() {
  local dir="${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
  cmake -S "$FERRYWICK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${FERRYWICK_BUILD_TYPE:-RelWithDebInfo}" "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}

# Starts a private Xvfb on the first free display and returns once it accepts clients (the
# server writes its display number to -displayfd only then). Sets XVFB_DISPLAY (":N") and
# XVFB_PID; stop it with stop_xvfb, e.g. from an EXIT trap. Arguments go to Xvfb.
XVFB_PID=""
XVFB_DISPLAY=""
start_xvfb() {
  local ready log number=""
  ready="$(mktemp)"
  log="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$ready" >"$log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    number="$(head -n1 "$ready")"
    [[ "$number" =~ ^[0-9]+$ ]] && break
    number=""
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  if [ -z "$number" ]; then
    echo "Xvfb did not come up:" >&2
    cat "$log" >&2
    rm -f "$log"
    stop_xvfb
    return 1
  fi
  rm -f "$log"
  XVFB_DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
