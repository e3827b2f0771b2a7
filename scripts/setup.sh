#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Safe to run again; needs root (or sudo) only to install.
set -eu

packages="cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
openjdk-17-jdk-headless openjdk-17-jre junit5 g++-mingw-w64-x86-64-posix wine64 xvfb xauth
clang-14 lld-14 llvm-14 python3
maven libmaven-compiler-plugin-java libmaven-resources-plugin-java
qemu-system-x86 linux-image-amd64 busybox-static
libsdl2-dev strace"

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
