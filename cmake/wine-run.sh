#!/bin/sh
# The one launcher of Windows programs under Wine, for the cross-built tests,
# the window tests and the release test alike.
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]   run PROGRAM (32-bit or 64-bit Wine by ARCH)
#   wine-run.sh PREFIX ARCH --init              create or update the prefix and start its session
#   wine-run.sh PREFIX ARCH --display           start the session; print its DISPLAY
#   wine-run.sh PREFIX ARCH --wait              wait until every program of the prefix has ended
#   wine-run.sh PREFIX ARCH --shutdown          end the session now
#
# A session is one virtual X display (Xvfb) and one wineserver with Wine's
# own services, per prefix. Every program of the prefix runs on that display,
# whatever DISPLAY the caller has: one wineserver cannot serve windows on two
# displays. The display is started under the session's lock and lives until
# --shutdown (a later session of the prefix takes it over if it is still
# there). The wineserver ends by itself WINE_RUN_LINGER seconds (default 30)
# after the last program; --wait waits for that. Nothing of the session holds
# the caller's output open: ctest would wait for it to close.
prefix=$1; arch=$2; shift 2
session="$prefix-session"
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, and no menu entries or file
# associations written into the user's desktop; the caller's overrides come
# on top.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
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
linger=${WINE_RUN_LINGER:-30}

display_alive() {
  [ -s "$session/display" ] && [ -s "$session/xvfb.pid" ] &&
    kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null
}

# Wine's own fonts ("MS Sans Serif", and Marlett for the caption buttons),
# which it finds only in the prefix; without them windows fall back to others.
copy_wine_fonts() {
  fonts=/usr/share/wine/fonts
  target="$prefix/drive_c/windows/Fonts"
  [ -d "$fonts" ] && [ -d "$target" ] || return 0
  for font in sserife.fon marlett.ttf; do
    if [ -f "$fonts/$font" ] && [ ! -f "$target/$font" ]; then
      cp "$fonts/$font" "$target/.$font.$$" && mv "$target/.$font.$$" "$target/$font"
    fi
  done
}

# Starts what of the session is not running; with "init" also brings the
# prefix up to date. One caller at a time: tests start in parallel.
start_session() {
  mkdir -p "$session"
  exec 9>"$session/lock"
  flock 9
  if ! display_alive; then
    command -v Xvfb >/dev/null 2>&1 || { echo "wine-run: Xvfb is not installed (make deps)" >&2; exit 1; }
    rm -f "$session/display" "$session/xvfb.pid"
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
      3>"$session/display.new" 9>&- </dev/null >>"$session/log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    # Xvfb writes its display number once it accepts clients.
    tries=0
    while [ ! -s "$session/display.new" ]; do
      if ! kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null || [ $tries -ge 300 ]; then
        echo "wine-run: Xvfb did not start:" >&2
        tail -n 20 "$session/log" >&2
        exit 1
      fi
      sleep 0.1
      tries=$((tries + 1))
    done
    head -n 1 "$session/display.new" >"$session/display"
    rm -f "$session/display.new"
  fi
  DISPLAY=":$(cat "$session/display")"
  export DISPLAY
  # 0: a new server was started; 2: one is running already.
  "$wineserver" -p"$linger" 9>&- </dev/null >>"$session/log" 2>&1
  started=$?
  if [ "$1" = init ] || [ $started -eq 0 ]; then
    # Wine's services and its desktop process, started here rather than by
    # the first program that needs them, which would hand them its output.
    # Asking rundll32 for the desktop window is the shortest way to start
    # the desktop and wait until it is there.
    if [ "$1" = init ]; then boot=-i; else boot=; fi
    "$wine" wineboot $boot 9>&- </dev/null >>"$session/log" 2>&1 || { flock -u 9; exit 1; }
    [ "$1" = init ] && copy_wine_fonts
    "$wine" rundll32.exe user32.dll,GetDesktopWindow 9>&- </dev/null >>"$session/log" 2>&1
  fi
  flock -u 9
  exec 9>&-
}

case "$1" in
  --init)
    start_session init
    exit 0
    ;;
  --display)
    start_session run
    echo "$DISPLAY"
    exit 0
    ;;
  --wait)
    exec "$wineserver" -w </dev/null
    ;;
  --shutdown)
    "$wineserver" -k </dev/null >/dev/null 2>&1
    "$wineserver" -w </dev/null >/dev/null 2>&1
    mkdir -p "$session"
    exec 9>"$session/lock"
    flock 9
    if display_alive; then kill "$(cat "$session/xvfb.pid")"; fi
    rm -f "$session/display" "$session/xvfb.pid"
    exit 0
    ;;
esac
start_session run
exec "$wine" "$@"
