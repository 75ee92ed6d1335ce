#!/bin/sh
# Runs a cross-built program under Wine in the build tree's own prefix.
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]   run PROGRAM (32-bit or 64-bit Wine by ARCH)
#   wine-run.sh PREFIX ARCH --init              create the prefix and start its session
#   wine-run.sh PREFIX ARCH --shutdown          end the session now
#
# A session is a virtual X display (Xvfb), so that programs can create
# windows on a machine without a desktop, and one wineserver with Wine's own
# services, started once instead of once per program. Both end by themselves
# a little after the last program has run. They never hold the caller's
# output open: ctest would wait for it to close.
prefix=$1; arch=$2; shift 2
session="$prefix-session"
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, and no menu entries or file
# associations written into the user's desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
if [ "$arch" = win64 ]; then
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=wine64
else
  wine=wine
fi
# Debian's wineserver wrapper forces -p0; the server itself takes a delay.
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver32
[ -x "$wineserver" ] || wineserver=wineserver
linger=30  # seconds the wineserver and its services outlive the last program

display_alive() {
  [ -s "$session/display" ] && [ -s "$session/xvfb.pid" ] &&
    kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null
}

# Starts what of the session is not running; with --init also brings the
# prefix up to date. One caller at a time: tests start in parallel.
start_session() {
  mkdir -p "$session"
  exec 9>"$session/lock"
  flock 9
  if ! display_alive && command -v Xvfb >/dev/null 2>&1; then
    rm -f "$session/display"
    # -terminate: the display ends a while after its last client (Wine's
    # desktop process) has gone.
    setsid Xvfb -displayfd 3 -nolisten tcp -terminate 10 -screen 0 1280x1024x24 \
      3>"$session/display" 9>&- </dev/null >>"$session/log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    tries=0
    while [ ! -s "$session/display" ] && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  fi
  if display_alive; then
    DISPLAY=":$(cat "$session/display")"
    export DISPLAY
  fi
  # 0: a new server was started; 2: one is running already.
  "$wineserver" -p$linger 9>&- </dev/null >>"$session/log" 2>&1
  started=$?
  if [ "$1" = init ] || [ $started -eq 0 ]; then
    # Wine's services and its desktop process, started here rather than by
    # the first program that needs them, which would hand them its output.
    # Asking rundll32 for the desktop window is the shortest way to start
    # the desktop and wait until it is there.
    if [ "$1" = init ]; then boot=-i; else boot=; fi
    "$wine" wineboot $boot 9>&- </dev/null >>"$session/log" 2>&1
    if [ -n "${DISPLAY:-}" ]; then
      "$wine" rundll32.exe user32.dll,GetDesktopWindow 9>&- </dev/null >>"$session/log" 2>&1
    fi
  fi
  flock -u 9
  exec 9>&-
}

case "$1" in
  --init)
    start_session init
    exit 0
    ;;
  --shutdown)
    "$wineserver" -k </dev/null >/dev/null 2>&1
    if display_alive; then kill "$(cat "$session/xvfb.pid")"; fi
    rm -f "$session/display" "$session/xvfb.pid"
    exit 0
    ;;
esac
start_session run
exec "$wine" "$@"
