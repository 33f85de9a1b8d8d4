#!/usr/bin/env bash
# Shared by run.sh and test.sh: package lists, installing what is missing, building.
set -euo pipefail

FERRYWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

RUNTIME_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-wayland
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window
  qcoro-qt6-dev libicu-dev libwayland-dev libwayland-bin
  qt6-image-formats-plugins fonts-material-design-icons-iconfont openssh-client
)
TEST_PACKAGES=(
  qml6-module-qttest openssh-server cron xvfb xauth xclip xdotool trayer
  sway wl-clipboard
)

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
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/ (or $FERRYWICK_BUILD_DIR).
build_project() {
  local dir="${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
  cmake -S "$FERRYWICK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${FERRYWICK_BUILD_TYPE:-RelWithDebInfo}" "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}
