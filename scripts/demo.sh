#!/bin/sh
# make demo: writes a synthetic client once, then paints a few views of it
# through the control and prints the PNG paths.
#   sh scripts/demo.sh BUILD_DIR DEMO_DIR
set -e
build=${1:-build/native}
out=${2:-$build/demo}
mkclient=$build/tools/orvane-mkclient
render=$build/tools/orvane-render
client=$out/client

for tool in "$mkclient" "$render"; do
  if [ ! -x "$tool" ]; then
    echo "demo: $tool is missing; build the native preset first" >&2
    exit 1
  fi
done
mkdir -p "$out"

# radarcol.mul is written last: its presence marks a complete client.
if [ ! -f "$client/radarcol.mul" ]; then
  echo "Writing the synthetic client into $client ..."
  "$mkclient" "$client"
fi

# Map 0 whole, one pixel per block.
"$render" --client "$client" --map 0 --zoom -3 --size 896x512 -o "$out/map0-whole-zoom-3.png"

# Map 2 around (1000, 800), 2 x 2 pixels per cell, with static objects.
"$render" --client "$client" --map 2 --center 1000,800 --zoom 1 --statics --size 1024x768 \
  -o "$out/map2-1000-800-zoom1-statics.png"

# A close-up at 16 x 16 pixels per cell (cells 984..1023 x 792..821) with a
# rect of every mode and a marker of every shape. A marker is drawn when the
# cell its size away up and left (or down and right) is in view.
"$render" --client "$client" --map 2 --center 1000,800 --zoom 4 --statics --size 640x480 \
  --rect 987,794,7,4,0,0x0000C0 \
  --rect 998,793,8,6,1,0x600000 \
  --rect 1008,794,10,7,2,0xFFFFFF \
  --object 997,812,1,12,0x00FFFF \
  --object 1001,812,2,10,0xFF00FF \
  --object 1005,812,3,12,0x00FF00 \
  --object 1009,812,4,0,0xFFFFFF \
  --object 1013,812,5,12,0x0080FF \
  --object 1017,812,6,16,0xFF8000 \
  -o "$out/map2-closeup-zoom4-overlays.png"

# The terrain height under the close-up's centre.
"$render" --client "$client" --map 2 --height 1000,800

# A current-style client: the same world with its map files in the packed
# containers (map<N>LegacyMUL.uop). One view from each kind; they are the same.
packed=$out/client-packed
if [ ! -f "$packed/radarcol.mul" ]; then
  echo "Writing the packed client into $packed ..."
  "$mkclient" --packed "$packed"
fi
"$render" --client "$packed" --map 2 --center 1000,800 --zoom 1 --statics --size 1024x768 \
  -o "$out/map2-1000-800-zoom1-statics-packed.png"
if cmp -s "$out/map2-1000-800-zoom1-statics.png" "$out/map2-1000-800-zoom1-statics-packed.png"; then
  echo "the packed client's view is identical to the plain client's"
else
  echo "demo: the packed client's view differs from the plain client's" >&2
  exit 1
fi

# A client in a current installer's layout: packed map files only, and map 1
# a world with files of its own, which the control draws in place of map 0's.
current=$out/client-current
if [ ! -f "$current/radarcol.mul" ]; then
  echo "Writing the current-style client into $current ..."
  "$mkclient" --current "$current"
fi
for map in 0 1; do
  "$render" --client "$current" --map "$map" --zoom -3 --size 896x512 --statics \
    -o "$out/current-map$map-whole-zoom-3.png"
done
if cmp -s "$out/current-map0-whole-zoom-3.png" "$out/current-map1-whole-zoom-3.png"; then
  echo "demo: the current client's map 1 shows the same as its map 0" >&2
  exit 1
fi
echo "the current client's map 1 is its own world, not map 0's"
