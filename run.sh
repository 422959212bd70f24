#!/usr/bin/env bash
# Builds the game and starts it in its data folder. Without a display it plays a short scripted
# session on a virtual one and saves screenshots instead.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_missing_packages

cmake -S . -B build -G Ninja >/dev/null
ninja -C build sdvigunki data

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    cd build/data
    exec ../sdvigunki
fi

echo "No display found: running a short scripted session on a virtual display (Xvfb)."
exec tools/headless-session.sh build
