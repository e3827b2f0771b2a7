#!/bin/sh
# stickwire.jar as a named module: an application module that requires it
# runs from the module path, from the class path, and from a runtime image
# that jlink made of the two, each with --enable-native-access as the README
# gives it. A NEWER_JAVA (22 and later, with the restricted-method warning)
# is optional: given, the module path and the class path run there too,
# warned without the option and silent with it.
# usage: run-module.sh JDK_HOME STICKWIRE_JAR WORK [NEWER_JAVA]
set -u
jdk=$1 jar=$2 work=$3 newer=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
module=com.corvanite.input.gamepad
app=com.example.padloop
main=$app/com.example.padloop.Main
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

rm -rf "$work"
mkdir -p "$work"
if ! "$jdk/bin/javac" --release 9 -Xlint:all -Werror -d "$work/app" -p "$jar" \
    $(find "$here/app" -name '*.java'); then
  echo "FAIL: the application module does not compile against $module"
  exit 1
fi

# run NAME WANT_MODULE JAVA ARGS...: runs one way, checks what it printed.
run() {
  name=$1 want=$2 java=$3
  shift 3
  output=$("$java" -Xcheck:jni -Dstickwire.cache="$work/cache-$name" "$@" 2>&1)
  code=$?
  echo "-- $name"
  echo "$output"
  [ $code -eq 0 ] || fail "$name exited with $code"
  echo "$output" | grep -q -x "module $want" || fail "$name: stickwire ran as module '$want'? no"
  echo "$output" | grep -q -x 'native libstickwire.so' || fail "$name: the jar's native was not loaded"
  if echo "$output" | grep -q '^WARNING'; then
    fail "$name: the JVM warned"
  fi
}

run module-path $module "$jdk/bin/java" --enable-native-access=$module -p "$jar:$work/app" -m $main
run class-path unnamed "$jdk/bin/java" --enable-native-access=ALL-UNNAMED -cp "$jar:$work/app" com.example.padloop.Main

if ! "$jdk/bin/jlink" --module-path "$jar:$work/app:$jdk/jmods" --add-modules $app \
    --output "$work/image" --strip-debug --no-header-files --no-man-pages; then
  fail "jlink did not take the module"
else
  "$work/image/bin/java" --list-modules | grep -q "^$module" || fail "the image has no $module"
  run jlink-image $module "$work/image/bin/java" --enable-native-access=$module -m $main
fi

if [ -n "$newer" ]; then
  echo "-- $("$newer" -version 2>&1 | head -1)"
  run newer-module-path $module "$newer" --enable-native-access=$module -p "$jar:$work/app" -m $main
  run newer-class-path unnamed "$newer" --enable-native-access=ALL-UNNAMED -cp "$jar:$work/app" com.example.padloop.Main
  warned=$("$newer" -Dstickwire.cache="$work/cache-warned" -p "$jar:$work/app" -m $main 2>&1)
  echo "$warned" | grep -q 'WARNING: A restricted method' \
    || fail "without --enable-native-access the newer JVM did not warn, so the test shows nothing: $warned"
fi
[ $status -eq 0 ] && echo "stickwire.jar runs as module $module, on the class path and in a jlink image"
exit $status
