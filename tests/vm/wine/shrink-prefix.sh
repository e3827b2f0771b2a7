#!/bin/sh
# Copies a wine prefix made on the host into a small one for the test VM:
# every file that is a byte copy of one of wine's own PE files becomes a
# symbolic link to it (the guest sees the host's /usr at its own path), which
# takes the prefix from hundreds of megabytes to a few tens.
# usage: shrink-prefix.sh PREFIX COPY
set -eu
prefix=$1 copy=$2
[ -f "$prefix/system.reg" ] || { echo "shrink-prefix: $prefix is no wine prefix" >&2; exit 1; }
rm -rf "$copy"
cp -a "$prefix" "$copy"
# A running wineserver's own file belongs to the host's server alone; the
# guest's user must read everything else.
rm -f "$copy/wineserver"
chmod -R a+rX "$copy"
# Wine's own DLLs and programs, where Debian's wine64 puts them.
for lib in /usr/lib/x86_64-linux-gnu/wine /usr/lib/wine; do
  [ -d "$lib" ] || continue
  find "$copy/drive_c" -type f -size +4k | while read -r file; do
    name=$(basename "$file")
    for own in "$lib/x86_64-windows/$name" "$lib/i386-windows/$name"; do
      if [ -f "$own" ] && cmp -s "$file" "$own"; then
        ln -sf "$own" "$file"
        break
      fi
    done
  done
done
