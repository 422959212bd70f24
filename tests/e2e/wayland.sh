#!/usr/bin/env bash
# The game natively on Wayland: under weston's headless backend (software rendering, screenshots
# allowed by --debug) the program starts with Qt's Wayland platform and paints the solved board,
# found in a screenshot of the whole output by the colours of its tiles. The headless backend has
# no seat, so no key or pointer can reach the game there. The window's app id, read from the
# protocol log, is the desktop entry's id.
source "$(dirname "$0")/common.sh"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-sdvigunki
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --width=800 --height=600 --debug \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill $weston ${game:-} 2>/dev/null; rm -rf "$work"' EXIT
weston_listens() {
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] ||
        { echo "weston did not start: $(cat "$work/weston.log")"; return 1; }
}
why=$(eventually weston_listens) || fail "$why"

cd "$start"
WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "$program" 2>"$work/game.log" &
game=$!

# Prints the top-left corner "x y" of cell 1 on a screenshot of the output when the whole solved
# board is painted there, each cell in its tile's colour; otherwise what is missing, and fails.
board_on_screen() {
    kill -0 $game 2>/dev/null || { echo "the program ended: $(tail -20 "$work/game.log")"; return 1; }
    local shot
    rm -f "$work"/shots/*.png
    (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || { echo "no screenshot"; return 1; }
    shot=$(ls "$work"/shots/*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || { echo "no screenshot"; return 1; }
    # The first pixel of tile 1's colour, row by row, is the top-left corner of cell 1.
    local corner
    corner=$(convert "$shot" txt:- |
        awk -v tile="srgb($(colour 1))" '!found && index($0, tile) { found = 1; sub(":", ""); print $1 }')
    [ -n "$corner" ] || { echo "the solved board never showed on the Wayland output"; return 1; }
    local x=${corner%,*} y=${corner#*,}
    for n in $(seq 16); do
        [ "$(pixel "$shot" $((x + $(cell_x $n) + 34)) $((y + $(cell_y $n) + 34)))" = \
            "$(colour "$n")" ] || { echo "cell $n does not show tile $n"; return 1; }
    done
    cp "$shot" "$work/board.png"
    echo "$x $y"
}
mkdir "$work/shots"
corner=$(eventually board_on_screen) || fail "$corner"
app_ids=$(grep -o 'set_app_id("[^"]*")' "$work/game.log" | sort -u)
[ "$app_ids" = 'set_app_id("io.github.sdvigunki.sdvigunki")' ] ||
    fail "the window's app id is not the desktop entry's: ${app_ids:-none}"
echo "wayland: the solved board is painted at $corner"
