#!/usr/bin/env bash
# Installs what is missing, builds into build/, and starts Ferrywick.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUNTIME_PACKAGES[@]}"
build_project -DBUILD_TESTING=OFF
exec "${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}/ferrywick" "$@"
