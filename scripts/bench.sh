#!/bin/sh
# Builds the bench preset and runs every benchmark (native XInput and HID,
# JVM delivery), printing one table with the targets marked. Not part of the
# test run; a missed target does not fail it. See bench/run.sh.
set -eu
exec "$(dirname "$0")/../bench/run.sh" "$@"
