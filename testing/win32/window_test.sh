#!/bin/sh
# Runs a test program that drives real windows, under Wine through the
# launcher WINE_RUN, on the display of the prefix's session.
#   window_test.sh WINE_RUN PREFIX ARCH OUT_DIR PICTURES TEST_EXE [ARGS...]
# The test runs on a Wine desktop of its own, so that windows of other
# programs of the prefix cannot take its windows off the screen. It gets
# --out=OUT_DIR and --report=FILE besides ARGS; in ARGS, --name=/absolute/path
# is handed over as a Windows path. The pictures
# it leaves in OUT_DIR as PICTURES*.bmp (older ones are removed first) are
# converted to PNG.
set -u
wine_run=$1 prefix=$2 arch=$3 out_dir=$4 pictures=$5 test_exe=$6
shift 6

work=$(mktemp -d "${TMPDIR:-/tmp}/window-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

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
