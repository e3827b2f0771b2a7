#!/bin/sh
# Builds the consumer project with Maven offline against the stickwire
# artefacts of this build, runs it, and checks the repository's layout.
# usage: run-consumer.sh MVN JAVA JAR_TOOL REPOSITORY VERSION WORK
set -u
mvn=$1 java=$2 jar_tool=$3 repo=$4 version=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
dir=$repo/com/corvanite/input/stickwire/$version
status=0
fail() {
  echo "$*"
  status=1
}

# Layout: each artefact with a SHA-1 that matches; the sources and the
# javadoc hold what they should.
for name in stickwire-$version.pom stickwire-$version.jar stickwire-$version-sources.jar stickwire-$version-javadoc.jar; do
  if [ ! -f "$dir/$name" ]; then
    fail "missing from the repository: $name"
  elif [ "$(sha1sum "$dir/$name" | cut -d ' ' -f 1)" != "$(cat "$dir/$name.sha1")" ]; then
    fail "wrong SHA-1 file for $name"
  fi
done
pom=$dir/stickwire-$version.pom
grep -q "<version>$version</version>" "$pom" || fail "the pom has another version"
# What a public repository asks of a pom, each filled in.
for element in name description url licenses/license/name licenses/license/url developers/developer/name \
    scm/connection scm/developerConnection scm/url; do
  last=${element##*/}
  grep -q "<$last>[^<]" "$pom" || fail "the pom has no $element"
done
grep -q '<name>zlib License</name>' "$pom" || fail "the pom does not name the zlib license"
"$jar_tool" --list --file "$dir/stickwire-$version-sources.jar" | grep -q 'com/corvanite/input/gamepad/NativeGamepad.java' \
  || fail "the sources jar has no NativeGamepad.java"
"$jar_tool" --list --file "$dir/stickwire-$version-javadoc.jar" | grep -q 'com/corvanite/input/gamepad/package-summary.html' \
  || fail "the javadoc jar has no package summary"
grep -q "<release>$version</release>" "$repo/com/corvanite/input/stickwire/maven-metadata.xml" \
  || fail "maven-metadata.xml does not name $version"

# A consumer that knows nothing but the repository's address.
rm -rf "$work"
mkdir -p "$work"
cp -r "$here/consumer/." "$work/project"
cd "$work/project" || exit 1
if ! "$mvn" -o -B -s "$here/settings.xml" -Daether.offline.protocols=file \
    -Dmaven.repo.local="$work/local" -Dstickwire.repository="file://$repo" -Dstickwire.version="$version" \
    compile >"$work/maven.log" 2>&1; then
  cat "$work/maven.log"
  echo "the offline Maven build of the consumer failed"
  exit 1
fi
# Maven reads the dependency's own pom to resolve it; a pom it cannot read
# is only warned about.
if grep -q -i -E 'pom for .* is (invalid|missing)' "$work/maven.log"; then
  fail "Maven did not take stickwire's pom"
fi
resolved=$work/local/com/corvanite/input/stickwire/$version/stickwire-$version.jar
cmp -s "$resolved" "$dir/stickwire-$version.jar" || fail "Maven did not resolve the repository's jar"
output=$("$java" -Xcheck:jni -Dstickwire.cache="$work/cache" -cp "target/classes:$resolved" com.example.pads.Pads 2>&1)
echo "$output"
echo "$output" | grep -q -x 'native libstickwire.so' || fail "the consumer did not load the jar's native"
echo "$output" | grep -q -x 'supported true, any pad false, x 0.0' || fail "the consumer's game loop did not run to its end"
echo "$output" | grep -q -x "version $version" || fail "the consumer's jar has no Implementation-Version $version"
if echo "$output" | grep -q -E '^WARNING|WARNING in native method'; then
  fail "JNI checking reported a problem"
fi
[ $status -eq 0 ] && echo "the consumer resolved stickwire $version offline, compiled against it and used it"
exit $status
