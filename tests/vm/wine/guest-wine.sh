#!/bin/sh
# The test VM's unprivileged side for the Windows DLL: runs a Windows program
# under wine with a writable copy of the prefix made on the host, SDL's own
# scan of /dev/input in wine's bus driver (no udev runs in the guest) and no
# display.
# usage: guest-wine.sh PREFIX DIR PROGRAM [ARG...]   (PROGRAM run from DIR)
set -eu
prefix=$1 dir=$2 program=$3
shift 3
export HOME=/tmp/wine-home
export WINEPREFIX=/tmp/wine-prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export SDL_JOYSTICK_DISABLE_UDEV=1
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
# Wine wants a prefix owned by its user; the shared one is read-only.
cp -dR "$prefix" "$WINEPREFIX"

wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wine=$candidate
    break
  fi
done
[ -n "$wine" ] || { echo "guest-wine: wine is missing from the shared /usr" >&2; exit 1; }
cd "$dir"
# On the serial console wine's console would draw with escape sequences; a
# pipe takes the program's lines as they are.
status_file=/tmp/guest-wine.status
{ "$wine" "$program" "$@"; echo $? >"$status_file"; } 2>&1 | cat
exit "$(cat "$status_file" 2>/dev/null || echo 1)"
