#!/bin/sh
# Lists stickwire.jar and fails when a stand-in library or a testing class is
# inside, or when one of the entries every stickwire.jar holds is missing: the
# natives of all three platforms, the module, the API and the licenses. The
# list is the same whichever way the jar was built.
# usage: check-jar.sh JAR_TOOL JAR
set -u
jar_tool=$1 jar=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
listing=$work/listing
if ! "$jar_tool" --list --file "$jar" >"$listing"; then
  echo "cannot list $jar"
  exit 1
fi
cat "$listing"
status=0
forbidden=$(grep -i -E 'standin|stand-in|/testing/|Script[^/]*\.class$' "$listing")
if [ -n "$forbidden" ]; then
  echo "stickwire.jar must not hold test-only entries:"
  echo "$forbidden"
  status=1
fi
# A library built over a stand-in carries the natives of the testing classes.
(cd "$work" && "$jar_tool" --extract --file "$jar" natives) || status=1
# Each native must be a library of its platform's format.
for native in $(grep '^natives/.*[^/]$' "$listing" | grep -v -x 'natives/natives.properties'); do
  if grep -a -q 'gamepad_testing_' "$work/$native"; then
    echo "$native was built over a stand-in (it has testing natives)"
    status=1
  fi
  magic=$(od -A n -t x1 -N 4 "$work/$native" | tr -d ' ')
  case $native in
    natives/windows-*) want=4d5a ;;                  # MZ (PE)
    natives/linux-*) want=7f454c46 ;;                # ELF
    natives/macos/*) want=cafebabe ;;                # universal Mach-O, the only place the loader looks
    *) want=unknown ;;
  esac
  if ! echo "$magic" | grep -q -E "^($want)"; then
    echo "$native does not look like a library for its platform (starts with $magic)"
    status=1
  fi
done
# The macOS library must be universal: an x86_64 and an arm64 Mach-O slice
# (a class file also starts with cafebabe, so the slices are looked at).
for native in $(grep '^natives/macos/.*[^/]$' "$listing"); do
  file=$work/$native
  count=0
  if [ "$(od -A n -t x1 -N 4 "$file" | tr -d ' ')" = cafebabe ]; then
    count=$(od -A n -t u1 -j 4 -N 4 "$file" | awk '{ printf "%.0f\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  fi
  cpus=""
  index=0
  while [ "$index" -lt "${count:-0}" ] && [ "$index" -lt 4 ]; do
    entry=$((8 + 20 * index))
    cpu=$(od -A n -t x1 -j "$entry" -N 4 "$file" | tr -d ' ')
    offset=$(od -A n -t u1 -j $((entry + 8)) -N 4 "$file" | awk '{ printf "%.0f\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
    slice=$(od -A n -t x1 -j "$offset" -N 4 "$file" | tr -d ' ')
    [ "$slice" = cffaedfe ] || cpu="$cpu(not-a-64-bit-Mach-O)"
    cpus="$cpus $cpu"
    index=$((index + 1))
  done
  case "$(echo $cpus | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')" in
    "01000007 0100000c ") echo "$native is universal: x86_64 and arm64 Mach-O slices" ;;
    *) echo "$native is not a universal x86_64 and arm64 library (slices:${cpus:- none})"; status=1 ;;
  esac
done
for entry in \
    natives/windows-x86_64/stickwire64.dll \
    natives/macos/libstickwire.dylib \
    natives/linux-x86_64/libstickwire.so \
    natives/natives.properties \
    module-info.class \
    com/corvanite/input/gamepad/NativeGamepad.class \
    com/corvanite/input/gamepad/StickwireLoader.class \
    com/corvanite/input/gamepad/linux-mappings.txt \
    com/corvanite/input/gamepad/macos-mappings.txt \
    META-INF/LICENSE \
    META-INF/THIRD-PARTY-NOTICES; do
  if ! grep -q -x -F "$entry" "$listing"; then
    echo "missing from stickwire.jar: $entry"
    status=1
  fi
done
[ $status -eq 0 ] && echo "stickwire.jar holds the API classes, the module, the mapping tables, the licenses and all three natives, nothing test-only"
exit $status
