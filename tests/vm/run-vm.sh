#!/bin/sh
# Boots Debian's own kernel in qemu with an initramfs made here (busybox,
# the input and 9p modules, the virtual device maker) and runs the JVM tests
# in it against the real kernel. Host folders are shared read-only at their
# own paths (virtio 9p), so the host's JDK and the build are used as they are.
#
# usage: run-vm.sh WORK_DIR GUEST_PROGRAM RUN_JVM_TEST SECONDS SHARES JAVA CLASSPATH LIBRARY [JVM option...]
#   WORK_DIR      a folder of the build: the initramfs and guest.log go there
#   GUEST_PROGRAM the static virtual device maker
#   RUN_JVM_TEST  the script that runs the JUnit tests under -Xcheck:jni
#   SECONDS       the longest the VM may run; a guest still running then fails
#   SHARES        colon-separated host folders to share
# The rest is what RUN_JVM_TEST takes, run in the guest.
# From the environment:
#   STICKWIRE_VM_NAME  the name the messages start with (linux_real_kernel)
#   STICKWIRE_VM_CPU   qemu's -cpu value, when the guest needs one
#   STICKWIRE_VM_SKIP  the exit status for "the VM cannot boot here" (no
#                      kernel, no qemu, or no guest init reached); without
#                      it that is a failure
set -eu
work=$1 guest_program=$2 run_jvm_test=$3 seconds=$4 shares=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
log=$work/guest.log
root=$work/initramfs
name=${STICKWIRE_VM_NAME:-linux_real_kernel}

fail() {
  echo "$name: $1" >&2
  if [ -f "$log" ]; then
    echo "---- guest output ($log)" >&2
    cat "$log" >&2
  fi
  exit 1
}

# The version of the kernel that package linux-image-amd64 brings, not the
# one this machine runs.
kernel_version() {
  dpkg-query -W -f='${Depends}' linux-image-amd64 2>/dev/null |
    sed -n 's/^linux-image-\([^ ,]*\).*/\1/p'
}

# Module files to load, dependencies first, as named in modules.dep.
module_order() {
  awk -v wanted="$*" '
    BEGIN { count = split(wanted, names, " ") }
    {
      path = $1; sub(":$", "", path)
      base = path; sub(".*/", "", base); sub("\\.ko(\\.[a-z]+)?$", "", base)
      gsub("-", "_", base)
      deps[base] = $0
    }
    function emit(line,    fields, n, i, p) {
      n = split(line, fields, " ")
      for (i = n; i >= 2; i--) if (!(fields[i] in done)) { done[fields[i]] = 1; print fields[i] }
      p = fields[1]; sub(":$", "", p)
      if (!(p in done)) { done[p] = 1; print p }
    }
    END {
      for (i = 1; i <= count; i++) {
        name = names[i]; gsub("-", "_", name)
        if (!(name in deps)) { print "missing " names[i] > "/dev/stderr"; exit 1 }
        emit(deps[name])
      }
    }' "$modules/modules.dep"
}

# Copies the files outside the shared folders that the JDK links to (its
# configuration under /etc) when the guest runs a JVM, and the dynamic
# loader's cache.
copy_jdk_links() {
  if [ "$(basename "$1")" = java ]; then
    java_home=$(dirname "$(dirname "$(readlink -f "$1")")")
    find "$java_home/" -type l | while read -r link; do
      target=$(readlink -f "$link") || continue
      case $target in
        /etc/*) [ -f "$target" ] && mkdir -p "$root$(dirname "$target")" && cp "$target" "$root$target" ;;
      esac
    done
  fi
  [ -f /etc/ld.so.cache ] && cp /etc/ld.so.cache "$root/etc/ld.so.cache"
  return 0
}

# Ends the run when the VM cannot boot here at all: skipped when the caller
# allows it, else failed.
cannot_boot() {
  if [ -n "${STICKWIRE_VM_SKIP:-}" ]; then
    echo "$name: SKIPPED: the test VM cannot boot here: $1"
    exit "$STICKWIRE_VM_SKIP"
  fi
  fail "$1"
}

quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

make_initramfs() {
  rm -rf "$root"
  mkdir -p "$root/bin" "$root/etc" "$root/modules" "$root/vm" "$root/usr"
  cp /bin/busybox "$root/bin/busybox"
  ln -s usr/lib "$root/lib"
  ln -s usr/lib64 "$root/lib64"
  cp "$here/guest-init.sh" "$root/init"
  chmod 755 "$root/init"
  cp "$guest_program" "$root/vm/virtual-devices"
  cp "$run_jvm_test" "$root/vm/run-jvm-test.sh"
  printf 'root:x:0:0:root:/root:/bin/sh\nplayer:x:1000:1000:player:/tmp:/bin/sh\n' >"$root/etc/passwd"
  printf 'root:x:0:\ninput:x:101:player\nplayer:x:1000:\n' >"$root/etc/group"

  module_order uinput uhid hid-generic evdev 9p 9pnet_virtio virtio_pci >"$work/modules.order" ||
    fail "a module is missing from $modules"
  : >"$root/modules/order"
  while read -r module; do
    cp "$modules/$module" "$root/modules/"
    basename "$module" >>"$root/modules/order"
  done <"$work/modules.order"

  : >"$root/vm/shares"
  number=0
  for share in $(echo "$shares" | tr ':' ' '); do
    echo "share$number $share" >>"$root/vm/shares"
    number=$((number + 1))
  done

  copy_jdk_links "$1"
  {
    printf 'exec sh /vm/run-jvm-test.sh'
    for argument in "$@"; do printf ' %s' "$(quote "$argument")"; done
    printf '\n'
  } >"$root/vm/run-tests.sh"

  (cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null) >"$work/initramfs.cpio"
}

share_options() {
  number=0
  for share in $(echo "$shares" | tr ':' ' '); do
    printf -- '-virtfs local,path=%s,mount_tag=share%d,security_model=none,readonly=on ' "$share" "$number"
    number=$((number + 1))
  done
}

# qemu with the given accelerator, bounded by timeout; the guest's serial
# console goes to the output file.
boot() {
  accel=$1 limit=$2 append=$3 output=$4
  # shellcheck disable=SC2046
  timeout -k 5 "$limit" qemu-system-x86_64 -accel "$accel" ${STICKWIRE_VM_CPU:+-cpu "$STICKWIRE_VM_CPU"} \
    -m 1024 -smp 2 \
    -display none -monitor none -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 $append" \
    $(share_options) </dev/null >"$output" 2>&1
}

# KVM only when a short boot shows that it runs guests here: some machines
# have a /dev/kvm that opens but never runs a guest.
choose_accelerator() {
  probe_log=$work/kvm-probe.log
  rm -f "$probe_log"
  if [ -r /dev/kvm ] && [ -w /dev/kvm ] && boot kvm 10 stickwire.probe "$probe_log" &&
    grep -q 'stickwire-vm: probe booted' "$probe_log"; then
    echo kvm
  else
    echo tcg
  fi
}

version=$(kernel_version)
[ -n "$version" ] || cannot_boot "package linux-image-amd64 is not installed (scripts/setup.sh)"
kernel=/boot/vmlinuz-$version
modules=/lib/modules/$version
[ -r "$kernel" ] || cannot_boot "$kernel is missing or unreadable"
command -v qemu-system-x86_64 >/dev/null || cannot_boot "qemu-system-x86_64 is missing (scripts/setup.sh)"
command -v busybox >/dev/null || cannot_boot "busybox is missing (scripts/setup.sh)"
mkdir -p "$work"
rm -f "$log"
make_initramfs "$@"

accelerator=$(choose_accelerator)
echo "$name: kernel $version under $accelerator"
status=0
boot "$accelerator" "$seconds" "" "$log" || status=$?
cat "$log"
grep -q 'stickwire-vm: init started' "$log" ||
  cannot_boot "the guest never reached its init (qemu status $status)"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "$name: the VM did not stop within $seconds s and was killed" >&2
  exit 1
fi
result=$(sed -n 's/.*stickwire-vm: result \([0-9]*\).*/\1/p' "$log" | tail -n 1)
[ -n "$result" ] || { echo "$name: the guest ended without a result (qemu status $status)" >&2; exit 1; }
[ "$result" -eq 0 ] || { echo "$name: the tests in the guest failed (status $result)" >&2; exit 1; }
