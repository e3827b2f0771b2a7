#!/bin/sh
# The VM's unprivileged side during the peer benchmark: the benchmark runs as
# the VM's device maker (root, for /dev/uinput) and leaves its exit status in
# /run/peer-bench.status; this waits for it and returns it. The VM's time
# limit bounds the wait.
while [ ! -f /run/peer-bench.status ]; do
  sleep 1
done
exit "$(cat /run/peer-bench.status)"
