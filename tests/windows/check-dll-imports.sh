#!/bin/sh
# Checks the import tables of stickwire64.dll with mingw's objdump: every
# imported DLL is a Windows system DLL or XInput 9.1.0, never a mingw runtime
# DLL that a Windows machine does not have. (Its exports are checked by the
# one export check of every deliverable, tests/exports/check_exports.py.)
# Usage: check-dll-imports.sh <x86_64-w64-mingw32-objdump> <stickwire64.dll>
set -eu

objdump=$1
dll=$2

# The static mingw runtime needs KERNEL32.dll and Microsoft's C runtime
# msvcrt.dll, which every Windows has; XINPUT9_1_0.dll is the one library
# the backend links. Anything else is a new dependency to look at first.
allowed_imports="kernel32.dll msvcrt.dll xinput9_1_0.dll"
# The mingw runtime DLLs: present only where mingw is installed.
forbidden_imports="libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

tables=$("$objdump" -p "$dll") || { echo "FAIL: $objdump -p $dll did not run"; exit 1; }

if printf '%s\n' "$tables" | grep -q 'file format pei-x86-64'; then
  echo "ok: $dll is a 64-bit Windows image"
else
  fail "$dll is not a pei-x86-64 image"
fi

imports=$(printf '%s\n' "$tables" | awk '/DLL Name:/ { print tolower($NF) }' | LC_ALL=C sort -u)
for name in $imports; do
  case " $forbidden_imports " in
    *" $name "*) fail "imports the mingw runtime DLL $name: link it statically"; continue ;;
  esac
  case " $allowed_imports " in
    *" $name "*) echo "ok: imports $name" ;;
    *) fail "imports $name, which is not on the allow-list ($allowed_imports)" ;;
  esac
done

# The backend must bind XInput 9.1.0 (present since Vista), not a later one.
xinput_members=$(printf '%s\n' "$tables" | awk '
  /DLL Name:/ { inside = (tolower($NF) == "xinput9_1_0.dll"); next }
  inside && /^[ \t]*$/ { inside = 0; next }
  inside && /^[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/ { print $3 }' | LC_ALL=C sort)
for member in XInputGetCapabilities XInputGetState; do
  if printf '%s\n' "$xinput_members" | grep -qx "$member"; then
    echo "ok: $member is imported from XINPUT9_1_0.dll"
  else
    fail "$member is not imported from XINPUT9_1_0.dll"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all DLL table checks passed"
