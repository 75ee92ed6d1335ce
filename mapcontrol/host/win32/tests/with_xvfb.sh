#!/bin/sh
# Runs a command with its own X server: a private Xvfb on a display it
# picks itself, stopped again when the command ends.
#   with_xvfb.sh COMMAND [ARGS...]
fifo_dir=$(mktemp -d) || exit 1
mkfifo "$fifo_dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo_dir/display" 2>/dev/null &
xvfb=$!
read -r display <"$fifo_dir/display"
rm -rf "$fifo_dir"
if [ -z "$display" ]; then
  kill "$xvfb" 2>/dev/null
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
