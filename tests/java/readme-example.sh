#!/bin/sh
# The README's standard-layout example, as a reader copies it: the first
# ```java block of README.md, saved under its class's name, compiled against
# stickwire.jar and run to its end with the commands the README gives.
# usage: readme-example.sh README JDK_HOME STICKWIRE_JAR WORK
set -u
readme=$1 jdk=$2 jar=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
awk '/^```java$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$readme" >"$work/example.java"
class=$(sed -n 's/^public \(final \)\{0,1\}class \([A-Za-z0-9_]*\).*/\2/p' "$work/example.java" | head -n 1)
if [ -z "$class" ]; then
  echo "FAIL: the README's first java block is not a class one can save and run:"
  cat "$work/example.java"
  exit 1
fi
mv "$work/example.java" "$work/$class.java"
cd "$work" || exit 1
if ! "$jdk/bin/javac" -Xlint:all -Werror -cp "$jar" "$class.java"; then
  echo "FAIL: the README's example does not compile"
  exit 1
fi
output=$("$jdk/bin/java" -Xcheck:jni --enable-native-access=ALL-UNNAMED -Dstickwire.cache="$work/cache" \
  -cp "$jar:." "$class" 2>&1)
code=$?
echo "$output"
if [ $code -ne 0 ]; then
  echo "FAIL: the README's example exited with $code"
  exit 1
fi
if echo "$output" | grep -q -E '^WARNING|Exception'; then
  echo "FAIL: the README's example warned or threw"
  exit 1
fi
echo "the README's example ($class.java) compiled and ran to its end"
