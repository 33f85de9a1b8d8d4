#!/usr/bin/env bash
# Builds the Debian package, installs it, checks that the installed program starts from its
# menu entry under a private X server, then removes it again and checks nothing is left.
# Needs root (dpkg). The package is removed even when a check fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="${FERRYWICK_BUILD_DIR:-$FERRYWICK_ROOT/build}"
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package.sh: needs root to install the package" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' ferrywick 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package.sh: ferrywick is already installed; refusing to replace it" >&2
  exit 1
fi

work="$(mktemp -d)"
program_pid=""
installed=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  stop_xvfb
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive "${APT_GET[@]}" remove -y -q ferrywick >/dev/null 2>&1 || dpkg --remove ferrywick >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "check-package.sh: FAILED: $*" >&2; exit 1; }

cmake --build "$build_dir" --target ferrywick
(cd "$build_dir" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/package/ferrywick_*.deb)"
echo "Package: $deb"
dpkg-deb --field "$deb" Depends

installed=yes
DEBIAN_FRONTEND=noninteractive "${APT_GET[@]}" install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "the package does not install"; }
mapfile -t files < <(dpkg -L ferrywick | while read -r path; do [ -f "$path" ] && echo "$path"; done)

for path in /usr/bin/ferrywick /usr/share/applications/ferrywick.desktop \
            /usr/share/applications/ferrywick-upload.desktop \
            /usr/share/icons/hicolor/scalable/apps/ferrywick.svg \
            /usr/share/metainfo/app.ferrywick.Ferrywick.metainfo.xml \
            /usr/share/man/man1/ferrywick.1 /usr/share/bash-completion/completions/ferrywick; do
  [ -f "$path" ] || fail "$path is not installed"
done
printf '%s\n' "${files[@]}" | grep -q '^/usr/lib/.*ferrywick/ferrywick-window\.so$' \
  || fail "the window module is not installed"
printf '%s\n' "${files[@]}" | grep -q '^/usr/lib/.*ferrywick/ferrywick-feed\.so$' \
  || fail "the update feed module is not installed"
[ "$(command -v ferrywick)" = /usr/bin/ferrywick ] || fail "ferrywick is not on PATH"
desktop-file-validate /usr/share/applications/ferrywick.desktop /usr/share/applications/ferrywick-upload.desktop \
  || fail "a desktop entry is not valid"
# The command line works without a display and without a running instance.
env -i PATH=/usr/bin:/bin HOME="$work" ferrywick --help >"$work/help.txt" || fail "ferrywick --help fails"
grep -q 'upload' "$work/help.txt" || fail "ferrywick --help does not list the commands"
MANWIDTH=80 man -l /usr/share/man/man1/ferrywick.1 >/dev/null 2>"$work/man.log" \
  && [ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "the manual page does not format cleanly"; }
bash -c 'source /usr/share/bash-completion/completions/ferrywick
         COMP_WORDS=(ferrywick st); COMP_CWORD=1; _ferrywick; [ "${COMPREPLY[*]}" = status ]' \
  || fail "the bash completion does not complete commands"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/app.ferrywick.Ferrywick.metainfo.xml \
    || fail "the AppStream metainfo is not valid"
fi

# Start it the way a menu does: the Exec line of the installed entry, without field codes.
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/ferrywick.desktop | head -n1)"
read -r -a command <<<"${exec_line//%[fFuUdDnNickvm]/}"

start_xvfb || fail "no X server"

home="$work/home"
mkdir -p "$home/.config" "$home/.cache" "$home/run"
chmod 700 "$home/run"
(cd "$home" && exec env -i PATH=/usr/bin:/bin DISPLAY="$XVFB_DISPLAY" HOME="$home" \
  XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
  "${command[@]}" >"$work/program.log" 2>&1) &
program_pid=$!
sleep 2
if ! kill -0 "$program_pid" 2>/dev/null; then
  cat "$work/program.log"
  fail "the installed program did not keep running"
fi
DISPLAY="$XVFB_DISPLAY" xdotool search --name '^Ferrywick$' >/dev/null || fail "no Ferrywick window"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""

DEBIAN_FRONTEND=noninteractive "${APT_GET[@]}" remove -y -q ferrywick >"$work/remove.log" 2>&1 \
  || { cat "$work/remove.log"; fail "the package does not uninstall"; }
installed=""
for path in "${files[@]}"; do
  [ ! -e "$path" ] || fail "$path is still there after removal"
done
[ -z "$(command -v ferrywick || true)" ] || fail "ferrywick is still on PATH"
echo "check-package.sh: the package installs, starts from its menu entry and uninstalls cleanly"
