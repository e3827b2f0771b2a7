#!/bin/sh
# The two documented ways to configure by hand find Debian's JDK without
# JAVA_HOME (Debian sets none): the deliverable alone (-DBUILD_TESTING=OFF),
# configured and built, and the host preset, configured.
# usage: configure-without-java-home.sh SOURCE_DIR WORK
set -u
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
status=0
# The JDK's bin folder may be on the PATH only through the scripts: a
# Debian system has javac in /usr/bin, through its alternatives.
path=/usr/local/bin:/usr/bin:/bin
if ! env -u JAVA_HOME PATH=$path cmake -S "$source_dir" -B "$work/deliverable" -G Ninja -DBUILD_TESTING=OFF \
    >"$work/deliverable.log" 2>&1; then
  cat "$work/deliverable.log"
  echo "FAIL: cmake -DBUILD_TESTING=OFF without JAVA_HOME"
  status=1
elif ! env -u JAVA_HOME PATH=$path cmake --build "$work/deliverable" >>"$work/deliverable.log" 2>&1; then
  cat "$work/deliverable.log"
  echo "FAIL: the build of libstickwire.so without JAVA_HOME"
  status=1
fi
if ! (cd "$source_dir" && env -u JAVA_HOME PATH=$path cmake --preset host -B "$work/host") >"$work/host.log" 2>&1; then
  cat "$work/host.log"
  echo "FAIL: cmake --preset host without JAVA_HOME"
  status=1
fi
[ $status -eq 0 ] && echo "configured (and built the library) without JAVA_HOME"
exit $status
