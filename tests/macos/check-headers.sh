#!/bin/sh
# Checks that the cross-built dylib was compiled from the project's sources
# and headers, clang's own headers and the JDK's jni.h only: a header of the
# build machine's C library or libc++ does not fit a darwin target, and a
# Linux jni_md.h must not stand in for ours. Reads the headers the compiler
# reported for each object (ninja's dependency log).
# usage: check-headers.sh NINJA BUILD_DIR JNI_H ALLOWED_DIR...
set -u
ninja=$1 build=$2 jni_h=$3
shift 3
deps=$("$ninja" -C "$build" -t deps) || { echo "FAIL: cannot read ninja's dependency log"; exit 1; }
objects=$(printf '%s\n' "$deps" | grep -c '\.o: #deps')
if [ "$objects" -eq 0 ]; then
  echo "FAIL: no objects in ninja's dependency log (not built yet?)"
  exit 1
fi
status=0
for path in $(printf '%s\n' "$deps" | awk '/^[ \t]+\// { print $1 }' | LC_ALL=C sort -u); do
  allowed=no
  [ "$path" = "$jni_h" ] && allowed=yes
  for dir in "$@"; do
    case $path in "$dir"/*) allowed=yes ;; esac
  done
  if [ $allowed = no ]; then
    echo "FAIL: compiled with $path"
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok: the $objects objects use only the project's headers, clang's and $jni_h"
exit $status
