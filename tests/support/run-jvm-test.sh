#!/bin/sh
# Runs every JUnit test on CLASSPATH in one JVM under -Xcheck:jni with
# LIBRARY as the native library under test; fails on any JNI warning.
# usage: run-jvm-test.sh JAVA CLASSPATH LIBRARY [-Dkey=value ...]
# The test classes are found by scanning the first CLASSPATH entry (the test
# jar) itself: add_jar writes no directory entries, so a package lookup
# through the class loader finds nothing in it.
set -u
java=$1 classpath=$2 library=$3
shift 3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -Djava.awt.headless=true -Dstickwire.library="$library" "$@" \
  -cp "$classpath" org.junit.platform.console.ConsoleLauncher \
  --disable-banner --details=tree --fail-if-no-tests \
  --scan-classpath "${classpath%%:*}" --include-package com.corvanite >"$log" 2>&1
status=$?
cat "$log"
if grep -E -q '^WARNING|WARNING in native method|FATAL ERROR in native method' "$log"; then
  echo "JNI checking reported a problem (see the lines above)"
  exit 1
fi
exit $status
