#!/bin/sh
# Checks the macOS export list against the host build, so it cannot rot:
# it names exactly the 27 exported symbols (six JNI entry points, eleven
# Gamepad API functions, ten registry globals), without duplicates; the host
# libraries define every one of them; and every JNI entry point of the bridge
# and every Gamepad_ function or global the backend and registry define is
# listed (Gamepad_deliveryHalted, the hidden notify helpers, the describe
# functions of Gamepad_describe.h and the rumble functions of
# Gamepad_rumble.h are internal on purpose).
# usage: check-macos-exports.sh EXPORT_LIST STATIC_LIBRARY SHARED_LIBRARY
set -u
list=$1 static=$2 shared=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

sed -n 's/^_//p' "$list" | sort >"$work/listed"
if [ "$(grep -c . "$list")" != "$(wc -l <"$work/listed")" ]; then
  echo "every line of $list must be a symbol with its leading underscore"
  status=1
fi
sort -u "$work/listed" >"$work/unique"
if ! cmp -s "$work/listed" "$work/unique"; then
  echo "duplicate names in $list:"; comm -23 "$work/listed" "$work/unique" | uniq
  status=1
fi
count=$(wc -l <"$work/unique")
if [ "$count" -ne 27 ]; then
  echo "expected 27 exported symbols, the list has $count"
  status=1
fi
if [ "$(grep -c '^Java_com_corvanite_input_gamepad_NativeGamepad_\|^JNI_OnLoad$' "$work/unique")" -ne 6 ]; then
  echo "expected 6 JNI entry points in the list"
  status=1
fi
if [ "$(grep -c '^Gamepad_.*Func$\|^Gamepad_\(init\|shutdown\|numDevices\|deviceAtIndex\|detectDevices\|processEvents\)$' "$work/unique")" -ne 11 ]; then
  echo "expected 11 Gamepad API functions in the list"
  status=1
fi
if [ "$(grep -c '^Gamepad_.*\(Callback\|Context\)$' "$work/unique")" -ne 10 ]; then
  echo "expected 10 registry globals in the list"
  status=1
fi

# Global definitions: Gamepad_ symbols from the static library (backend and
# registry, less the internal helpers of Gamepad_notify.h, Gamepad_devices.h,
# Gamepad_describe.h and Gamepad_rumble.h), JNI entry points of the bridge
# from the shared library.
nm -g --defined-only "$static" | awk 'NF == 3 && $3 ~ /^Gamepad_/ && $3 != "Gamepad_deliveryHalted" && $3 !~ /^Gamepad_(notify|givenTime|describe|newDeviceID|findDevice|positionAfter|listedAt|freeListed|appendDevice|unlistDevice|removeDevice|take|canRumble$|rumble$)/ { print $3 }' >"$work/defined"
nm -D --defined-only "$shared" | awk 'NF == 3 && ($3 == "JNI_OnLoad" || $3 ~ /^Java_com_corvanite_input_gamepad_NativeGamepad_/) { print $3 }' >>"$work/defined"
sort -u "$work/defined" -o "$work/defined"
missing=$(comm -23 "$work/unique" "$work/defined")
if [ -n "$missing" ]; then
  echo "listed but not defined by the host libraries:"; echo "$missing"
  status=1
fi
unlisted=$(comm -13 "$work/unique" "$work/defined")
if [ -n "$unlisted" ]; then
  echo "defined but missing from $list:"; echo "$unlisted"
  status=1
fi
[ $status -eq 0 ] && echo "macOS export list: $count symbols, all defined"
exit $status
