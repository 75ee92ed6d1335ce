#!/bin/sh
# Installs what the builds and tests need on a Debian machine, only when something is missing.
set -e
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

need=
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs="cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libcli11-dev zlib1g-dev libz-mingw-w64-dev
      g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libwine-dev
      clang libclang-rt-dev fonts-wine xvfb xauth x11-utils xdotool imagemagick wine wine64 wine32:i386
      nsis zip unzip
      libboost-dev chromium wrk nginx"
# The page's packages come from npm (web/page/package-lock.json); Debian's
# nodejs and npm when the machine has no npm of its own.
command -v npm >/dev/null 2>&1 || pkgs="$pkgs nodejs npm"
for p in $pkgs; do have_pkg "$p" || need="$need $p"; done
[ -z "$need" ] && exit 0

echo "Installing:$need"
if ! dpkg --print-foreign-architectures | grep -q i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $need
