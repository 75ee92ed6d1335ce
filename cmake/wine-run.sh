#!/bin/sh
# Runs a cross-built program under Wine in the build tree's own prefix.
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]   run PROGRAM (32-bit or 64-bit Wine by ARCH)
#   wine-run.sh PREFIX ARCH --init              create the prefix and wait for it to settle
prefix=$1; arch=$2; shift 2
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ "$arch" = win64 ]; then
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=wine64
else
  wine=wine
fi
if [ "$1" = "--init" ]; then
  "$wine" wineboot -i >/dev/null 2>&1
  wineserver -w
  exit 0
fi
exec "$wine" "$@"
