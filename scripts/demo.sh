#!/bin/sh
# make demo: writes a synthetic client under the build folder, once.
# Usage: demo.sh BUILD_DIR DEMO_DIR
set -e
build=$1
demo=$2
client=$demo/client

# radarcol.mul is written last, so its presence marks a complete client.
if [ -f "$client/radarcol.mul" ]; then
  echo "Synthetic client: $client (already written)"
else
  mkdir -p "$demo"
  "$build/tools/orvane-mkclient" "$client"
fi
