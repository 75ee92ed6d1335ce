#!/bin/sh
# check_failed_write.sh RENDER CLIENT WORKDIR: a write that fails ends
# orvane-render with the system's error and exit code 2, and leaves neither
# a partial picture nor a temporary file; a file of the same name stays as
# it was.
render=$1 client=$2 dir=$3/failed-write
rm -rf "$dir" && mkdir -p "$dir" && echo old >"$dir/map.png" || exit 1

# A device that is always full.
"$render" --client "$client" -o /dev/full 2>"$dir/../full.err"
rc=$?
[ $rc -eq 2 ] || { echo "-o /dev/full: exit code $rc"; exit 1; }
grep -q 'cannot write "/dev/full": .* (error [1-9]' "$dir/../full.err" || { cat "$dir/../full.err"; exit 1; }

# A regular file on a file system that takes only a few kilobytes: the file
# size limit stands in for a full disk (the signal ignored, a write past it
# fails with the system's error).
(trap '' XFSZ; ulimit -f 4; exec "$render" --client "$client" -o "$dir/map.png") 2>"$dir/../limit.err"
rc=$?
[ $rc -eq 2 ] || { echo "a write past the limit: exit code $rc"; cat "$dir/../limit.err"; exit 1; }
grep -q 'cannot write ".*map.png": ' "$dir/../limit.err" || { cat "$dir/../limit.err"; exit 1; }
[ "$(cat "$dir/map.png")" = old ] || { echo "the old file was changed"; exit 1; }
[ "$(ls -A "$dir")" = map.png ] || { echo "left behind:"; ls -A "$dir"; exit 1; }
echo "failed writes refused"
