#!/bin/sh
# Runs Windows test programs under wine, headless and without installer
# dialogs, in a wine prefix of the build's own.
#   wine.sh prefix <prefix-dir>                   create the prefix once
#   wine.sh run <prefix-dir> <dir> <program.exe> [args...]
#                                                 run a program from <dir>
# Extra DLL overrides for one run come from STICKWIRE_WINEDLLOVERRIDES.
set -eu

usage() {
  echo "usage: $0 prefix <prefix-dir> | run <prefix-dir> <dir> <program.exe> [args...]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
prefix=$2
shift 2

# Debian's wine64 package puts the 64-bit loader in /usr/lib/wine; the plain
# "wine" wrapper works too but warns about the missing 32-bit half.
wine=""
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wine=$candidate
    break
  fi
done
if [ -z "$wine" ]; then
  echo "FAIL: wine is missing (no wine64 or wine); install Debian's wine64 package (scripts/setup.sh)" >&2
  exit 1
fi
wineserver=""
wine_dir=$(dirname "$wine")
for candidate in "$wine_dir/wineserver64" "$wine_dir/wineserver" /usr/lib/wine/wineserver64 \
    "$(command -v wineserver || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wineserver=$candidate
    break
  fi
done
if [ -z "$wineserver" ]; then
  echo "FAIL: wineserver is missing next to $wine; install Debian's wine64 package" >&2
  exit 1
fi

case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs, no desktop menu entries; a run may add
# its own overrides.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d${STICKWIRE_WINEDLLOVERRIDES:+;$STICKWIRE_WINEDLLOVERRIDES}"
# Wine links the prefix's user folders into the home folder: keep them, and
# anything else wine writes there, inside the build folder too.
export HOME="$prefix-home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
# The test programs are console programs: wine must not look for X or Wayland.
unset DISPLAY WAYLAND_DISPLAY

ready="$prefix/.stickwire-ready"

case $action in
  prefix)
    [ $# -eq 0 ] || usage
    if [ -f "$ready" ]; then
      echo "wine prefix ready: $prefix"
      exit 0
    fi
    # A prefix without the mark is left over from an interrupted start; a
    # folder that is no wine prefix at all is not ours to remove.
    if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$prefix/system.reg" ] \
        && [ ! -e "$prefix/dosdevices" ]; then
      echo "FAIL: $prefix exists and is not a wine prefix; remove it or choose another build folder" >&2
      exit 1
    fi
    rm -rf "$prefix" "$HOME"
    mkdir -p "$(dirname "$prefix")" "$HOME"
    log="$prefix.log"
    echo "creating wine prefix $prefix with $wine (takes some seconds)"
    if ! "$wine" wineboot --init >"$log" 2>&1; then
      cat "$log" >&2
      echo "FAIL: wineboot could not create the prefix $prefix" >&2
      exit 1
    fi
    # wineboot returns before the prefix is written out; wait for the server.
    "$wineserver" -w >>"$log" 2>&1 || true
    if [ ! -f "$prefix/system.reg" ]; then
      cat "$log" >&2
      echo "FAIL: wineboot left no registry in $prefix" >&2
      exit 1
    fi
    touch "$ready"
    echo "wine prefix ready: $prefix"
    ;;
  run)
    [ $# -ge 2 ] || usage
    dir=$1
    program=$2
    shift 2
    if [ ! -f "$ready" ]; then
      echo "FAIL: the wine prefix $prefix is not ready; run: $0 prefix $prefix" >&2
      exit 1
    fi
    cd "$dir"
    # Started from its own folder, the program finds the DLLs placed next to it.
    exec "$wine" "$program" "$@"
    ;;
  *)
    usage
    ;;
esac
