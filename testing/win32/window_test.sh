#!/bin/sh
# Runs a test program that drives real windows, under Wine on an X server of
# its own.
#   window_test.sh WINE_RUN PREFIX ARCH OUT_DIR PICTURES TEST_EXE [ARGS...]
# The test runs on a Wine desktop of its own, so that Wine processes of other
# tests in the same prefix, started without a display, cannot take its windows
# off the screen. It gets --out=OUT_DIR and --report=FILE besides ARGS; in
# ARGS, --name=/absolute/path is handed over as a Windows path. The pictures
# it leaves in OUT_DIR as PICTURES*.bmp (older ones are removed first) are
# converted to PNG.
set -u
wine_run=$1 prefix=$2 arch=$3 out_dir=$4 pictures=$5 test_exe=$6
shift 6

command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/window-test.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb takes the first free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
echo "X server on $DISPLAY"

# Wine finds its own fonts ("MS Sans Serif", and Marlett for the caption
# buttons) only in the prefix; without them the window falls back to others.
fonts=/usr/share/wine/fonts
target="$prefix/drive_c/windows/Fonts"
if [ -d "$fonts" ] && [ -d "$target" ]; then
  for font in sserife.fon marlett.ttf; do
    if [ -f "$fonts/$font" ] && [ ! -f "$target/$font" ]; then
      cp "$fonts/$font" "$target/.$font.$$" && mv "$target/.$font.$$" "$target/$font"
    fi
  done
fi

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The test's own arguments, with Unix paths made Windows paths.
for argument in "$@"; do
  case "$argument" in
    --*=/*) argument="${argument%%=*}=$(windows_path "${argument#*=}")" ;;
  esac
  set -- "$@" "$argument"
  shift
done

rm -f "$out_dir/$pictures"*.bmp "$out_dir/$pictures"*.png
"$wine_run" "$prefix" "$arch" explorer "/desktop=window-test-$$,1024x768" \
  "$(windows_path "$test_exe")" "$@" \
  "--out=$(windows_path "$out_dir")" \
  "--report=$(windows_path "$work/report.txt")" >"$work/wine.log" 2>&1

if [ ! -s "$work/report.txt" ]; then
  echo "The test program left no report:"; cat "$work/wine.log"; exit 1
fi
cat "$work/report.txt"

for picture in "$out_dir/$pictures"*.bmp; do
  [ -f "$picture" ] || continue
  if command -v convert >/dev/null 2>&1 && convert "$picture" "${picture%.bmp}.png"; then
    rm -f "$picture"
    echo "Saved ${picture%.bmp}.png"
  else
    echo "Saved $picture"
  fi
done

grep -q '^RESULT 0' "$work/report.txt"
