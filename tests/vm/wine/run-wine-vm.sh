#!/bin/sh
# Runs a Windows program under wine in the test VM (tests/vm/run-vm.sh), over
# wine's own XInput fed by the guest kernel's virtual pads. The prefix made on
# the host is copied small (shrink-prefix.sh) into WORK_DIR first.
# usage: run-wine-vm.sh WORK_DIR PREFIX DEVICE_MAKER SECONDS SHARES DIR PROGRAM [ARG...]
set -eu
work=$1 prefix=$2 devices=$3 seconds=$4 shares=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
sh "$here/shrink-prefix.sh" "$prefix" "$work/prefix"
# With SMAP, as TCG's "max" CPU has it, the guest kernel kills every wine
# process at its first system call.
export STICKWIRE_VM_CPU=${STICKWIRE_VM_CPU:-max,smap=off}
export STICKWIRE_VM_NAME=${STICKWIRE_VM_NAME:-windows_real_xinput}
export STICKWIRE_VM_SKIP=${STICKWIRE_VM_SKIP:-77}
exec "$here/../run-vm.sh" "$work" "$devices" "$here/guest-wine.sh" "$seconds" "$shares" \
  "$work/prefix" "$@"
