#!/usr/bin/env bash
# Builds the game and starts it in its data folder. Without a display it plays a short scripted
# session on a virtual one and saves screenshots instead.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
display=false
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || display=true
if $display; then
    install_missing_packages
else
    install_missing_packages "${headless_packages[@]}"
fi

# The build speaks only when it fails; its whole output stays in the log.
mkdir -p build
log=build/run-build.log
echo "Building the game (log: $log) ..."
if ! { cmake -S . -B build -G Ninja && ninja -C build sdvigunki data; } >"$log" 2>&1; then
    cat "$log"
    echo "The build failed; its whole output is in $log." >&2
    exit 1
fi
# The build tree's game keeps its settings in build/config, whatever XDG_CONFIG_HOME says.
unset XDG_CONFIG_HOME

if $display; then
    cd build/data
    exec ../sdvigunki
fi

echo "No display found: running a short scripted session on a virtual display (Xvfb)."
exec tools/headless-session.sh build
