#!/bin/sh
# Installs every Debian package Tenvaro needs to build, run and test.
# Run as root (or through sudo) on Debian 12 or 13.
set -eu
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    build-essential cmake pkg-config \
    qt6-base-dev qt6-base-dev-tools libgl-dev \
    fonts-ipafont-gothic fonts-umeplus \
    libgtest-dev libgmock-dev libbenchmark-dev \
    xvfb xauth x11-utils xdotool wmctrl openbox icewm imagemagick hyperfine strace weston qt6-wayland \
    mutter xwayland dbus-daemon \
    qemu-system-x86 busybox-static cpio kmod xz-utils zstd udev acl \
    python3 libsm-dev libice-dev libxcb1-dev \
    dpkg-dev fakeroot file debootstrap \
    debhelper devscripts lintian appstream desktop-file-utils \
    autopkgtest piuparts diffoscope-minimal faketime locales man-db \
    clang-format clang-tidy shellcheck
