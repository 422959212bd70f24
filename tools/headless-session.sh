#!/usr/bin/env bash
# A short scripted session of the game on Xvfb, for machines without a display: start, a
# screenshot, a new game and a few moves, another screenshot, then F10. Usage: tools/headless-session.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/xvfb.sh"
shots="$build/screenshots"
mkdir -p "$shots"

# Qt wants a private runtime folder, and says so when there is none.
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$runtime}
trap 'kill ${XVFB_PID:-} 2>/dev/null; rm -rf "$runtime"' EXIT
start_xvfb
cd "$build/data"
"$build/sdvigunki" &
game=$!
# The title is the game's name in the player's language.
window=$(wait_for_window "(Сдвигунки|Sdvigunki)")
focus_window "$window"
sleep 0.5
screenshot "$window" "$shots/start.png"
xdotool key F2
sleep 1.2
xdotool key --delay 150 Left Up Right Down Down
sleep 1
screenshot "$window" "$shots/game.png"
xdotool key F10
wait_for_exit "$game" || kill "$game"
# Just this session's pictures: earlier test runs leave others in the same folder.
echo "Screenshots:"
printf "%s\n" "$shots/start.png" "$shots/game.png"
