#!/bin/busybox sh
# The test VM's init: loads the input and 9p modules, mounts the host's
# shared folders at their own paths, starts the virtual device maker as root
# and runs the JVM tests as an unprivileged user of group input. The last
# line it prints is "stickwire-vm: result N", N being the tests' exit status;
# then the guest powers off.
/bin/busybox mkdir -p /proc /sys /dev /tmp /run
/bin/busybox --install -s /bin
echo "stickwire-vm: init started"

finish() {
  echo "stickwire-vm: result $1"
  sync
  poweroff -f
}

fail() {
  echo "stickwire-vm: $1 failed"
  finish 99
}

mount -t proc proc /proc || fail "mounting /proc"
mount -t sysfs sysfs /sys || fail "mounting /sys"
mount -t devtmpfs devtmpfs /dev || fail "mounting /dev"
mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "mounting /tmp"
mount -t tmpfs -o mode=0755 tmpfs /run || fail "mounting /run"
# Wine keeps shared memory in /dev/shm and reaches the device maker over the
# loopback interface.
mkdir -p /dev/shm
mount -t tmpfs -o mode=1777 tmpfs /dev/shm || fail "mounting /dev/shm"
ip link set lo up || fail "bringing up the loopback interface"

if grep -q stickwire.probe /proc/cmdline; then
  echo "stickwire-vm: probe booted"
  finish 0
fi

while read -r module; do
  insmod "/modules/$module" || fail "loading $module"
done </modules/order

# Every folder on the way to a share must be open to the test user: the
# kernel makes /root 0700, and a build under a root user's home is common.
# The guest's root file system is thrown away with the VM.
open_ancestors() {
  dir=$(dirname "$1")
  while [ "$dir" != / ]; do
    chmod go+rx "$dir" 2>/dev/null || :
    dir=$(dirname "$dir")
  done
}

# /vm/shares: one "tag path" line per folder shared by the host.
while read -r tag path; do
  mkdir -p "$path" || fail "making $path"
  open_ancestors "$path"
  mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 "$tag" "$path" ||
    fail "mounting $path"
done </vm/shares

# Small inotify queues, so that a test overflows one with a few new nodes.
echo 16 >/proc/sys/fs/inotify/max_queued_events || fail "setting the inotify queue size"

/vm/virtual-devices /run/virtual-devices.sock 101 &
waited=0
while [ ! -S /run/virtual-devices.sock ]; do
  waited=$((waited + 1))
  [ "$waited" -le 500 ] || fail "starting virtual-devices"
  usleep 20000
done

echo "stickwire-vm: running the tests as user player"
su player -s /bin/sh -c "sh /vm/run-tests.sh"
finish $?
