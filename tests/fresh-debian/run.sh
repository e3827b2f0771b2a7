#!/bin/sh
# Runs the README's two commands on a minimal fresh Debian 12: a
# "debootstrap --variant=minbase bookworm" system in a chroot, with a clone
# of this repository's committed HEAD in it, as root with CI=true. It shows
# what a fresh machine lacks and this machine happens to have. Not part of
# scripts/test.sh: it downloads the base system and every package again
# (some minutes and about a gigabyte), and it needs root to mount /proc,
# /sys and /dev into the chroot.
#
#   tests/fresh-debian/run.sh [chroot folder]   (default /var/tmp/stickwire-fresh-debian)
#
# STICKWIRE_FRESH_TIMEOUT bounds the run in the chroot (seconds, default
# 3600). The chroot is removed afterwards unless STICKWIRE_FRESH_KEEP=1.
set -eu
cd "$(dirname "$0")/../.."
root=${1:-/var/tmp/stickwire-fresh-debian}
limit=${STICKWIRE_FRESH_TIMEOUT:-3600}

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: run as root: debootstrap and the chroot's mounts need it" >&2
  exit 1
fi
if [ -e "$root" ]; then
  echo "FAIL: $root exists; remove it or name another folder" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

mounted() {
  grep -q " $root/$1 " /proc/mounts
}

# Unmounts before anything is removed: a removal across a bound /dev would
# reach the machine's own devices.
cleanup() {
  for point in dev sys proc; do
    if mounted "$point"; then
      umount -R "$root/$point" || umount -R -l "$root/$point"
    fi
  done
  if [ "${STICKWIRE_FRESH_KEEP:-0}" != 1 ] && ! grep -q " $root/" /proc/mounts; then
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== debootstrap --variant=minbase bookworm $root"
debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

echo "== clone of $(git rev-parse --short HEAD) into the chroot"
git clone -q "$PWD" "$root/root/stickwire"
git -C "$root/root/stickwire" checkout -q "$(git rev-parse HEAD)"

echo "== scripts/test.sh and scripts/demo.sh in the chroot (at most $limit s)"
timeout --kill-after=60 "$limit" chroot "$root" /usr/bin/env -i \
  HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI=true \
  sh -c 'cd /root/stickwire && scripts/test.sh && scripts/demo.sh </dev/null'
echo "fresh Debian 12: scripts/test.sh and scripts/demo.sh passed"
