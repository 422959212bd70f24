#!/bin/sh
# Regenerates the pictures kept in resources/.
# Usage: tools/make_resources.sh BUILD_DIR/tools/make_resources
# Qt's JPEG writer always subsamples chroma, so ImageMagick turns Qt's PNG into the JPEG.
set -eu
out=$(dirname "$0")/../resources
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$1" "$tmp"
convert "$tmp/gameover.png" -strip -sampling-factor 1x1,1x1,1x1 -interlace none -quality 92 \
    "$tmp/gameover.jpg"
# ImageMagick writes JFIF 1.01; the version bytes follow the "JFIF" tag of the APP0 segment.
if [ "$(dd if="$tmp/gameover.jpg" bs=1 skip=6 count=4 2>/dev/null)" != JFIF ]; then
    echo "make_resources.sh: no JFIF header in gameover.jpg" >&2
    exit 1
fi
printf '\001\002' | dd of="$tmp/gameover.jpg" bs=1 seek=11 conv=notrunc 2>/dev/null

mkdir -p "$out"
cp "$tmp/gameover.jpg" "$tmp"/icon*.png "$tmp/icon.svg" "$out"/
