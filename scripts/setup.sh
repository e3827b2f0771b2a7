#!/bin/sh
# Installs the Debian packages that are missing: with "demo", those the build
# of stickwire.jar and the monitor needs; without, also those only the tests
# and benchmarks need (wine, qemu with Debian's kernel and busybox, Maven,
# Xvfb, strace, ...). Safe to run again; needs root (or sudo) only to install.
# usage: setup.sh [demo]
set -eu

# The build: compilers, the JDK (with AWT for the monitor's window), the two
# cross toolchains for the Windows and macOS natives of the jar, SDL2 (the
# jar's Linux mapping table is taken from it), and the test frameworks the
# host build compiles its tests with.
packages="cmake ninja-build g++ googletest libgtest-dev
openjdk-17-jdk-headless openjdk-17-jre junit5 g++-mingw-w64-x86-64-posix
clang-14 lld-14 llvm-14 libsdl2-dev"
if [ "${1:-}" != demo ]; then
  packages="$packages clang libclang-rt-14-dev libbenchmark-dev wine64 xvfb xauth python3
maven libmaven-compiler-plugin-java libmaven-resources-plugin-java
qemu-system-x86 linux-image-amd64 busybox-static
strace"
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
fi
