#!/usr/bin/env bash
# Installs the game into a temporary prefix and starts it through the installed launcher, as a
# new player would from the menu: the launcher makes the player's start directory with the default
# skin and sounds, and a later run keeps whatever the player changed or added there. Also checks
# the installed metadata, takes pictures of the main window at 1x and 2x (a 2x cell must show its
# picture pixel for pixel), and, as root, builds the Debian package, installs it, runs it and
# removes it again.
set -euo pipefail
program=$(realpath "$1")
build=$(dirname "$program")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/xvfb.sh"

work=$(mktemp -d)
package_installed=""
cleanup() {
    [ -z "$package_installed" ] || dpkg -r sdvigunki >/dev/null 2>&1 || true
    kill ${XVFB_PID:-} 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Each run is a new player: a home of its own and no XDG variables from outside.
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
export SDL_AUDIODRIVER=dummy
new_home() {
    export HOME="$work/$1"
    mkdir -p "$HOME"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
id=io.github.sdvigunki.sdvigunki
[ -x "$prefix/bin/sdvigunki" ] || fail "no launcher bin/sdvigunki"
[ -x "$prefix/lib/sdvigunki/sdvigunki" ] || fail "no program lib/sdvigunki/sdvigunki"
for f in skin/{1..16}.bmp sound/shh.wav sound/truba.wav sound/finish.wav; do
    [ -f "$prefix/share/sdvigunki/$f" ] || fail "no share/sdvigunki/$f"
done
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/sdvigunki.png"
    [ "$(identify -format %wx%h "$icon")" = "${size}x$size" ] || fail "icon $icon"
done
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Name=Сдвигунки' "$entry" || fail "the desktop entry's name"
grep -qx 'Categories=Game;LogicGame;' "$entry" || fail "the desktop entry's categories"
grep -qx 'Exec=sdvigunki' "$entry" || fail "the desktop entry's command"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "the metainfo does not validate"

start_xvfb

# Starts the launcher $1 and leaves the program's id in $game, its window in $window, and the
# height of the menu bar above the board (in device pixels at scale $2) in $menu.
start_game() {
    local launcher=$1 scale=${2:-1}
    (cd "$work" && QT_SCALE_FACTOR=$scale "$launcher") &
    game=$!
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -eq $((281 * scale)) ] || fail "window is $WIDTH pixels wide at scale $scale"
    menu=$((HEIGHT - 302 * scale))
}

end_game() {
    focus_window "$window"
    xdotool key F10
    wait_for_exit "$game" || fail "F10 did not end the program"
    wait "$game" || fail "the program ended with status $?"
}

# Crops cell $2 (1..16) at scale $3 out of the picture $1 of the window into the file $4.
crop_cell() {
    local size=$((69 * $3)) x=$((1 + 70 * (($2 - 1) % 4))) y=$((1 + 70 * (($2 - 1) / 4)))
    convert "$1" -crop "${size}x$size+$((x * $3))+$((menu + y * $3))" +repage "$4"
}

# How far apart two pictures of one size are, 0 (the same) to 1.
difference() {
    compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
}

# Checks that the window, pictured into $1 at scale 1, shows the skin of $start solved.
shows_solved_skin() {
    screenshot "$window" "$1"
    for n in $(seq 16); do
        crop_cell "$1" "$n" 1 "$work/cell.png"
        convert "$start/skin/$n.bmp" -resize '69x69!' "$work/tile.png"
        d=$(difference "$work/cell.png" "$work/tile.png")
        awk "BEGIN { exit !($d < 0.05) }" || { echo "cell $n shows no tile $n ($d)"; return 1; }
    done
}

# Checks that some cell of the window no longer shows its tile of the solved board.
shuffled() {
    screenshot "$window" "$work/shuffled.png"
    for n in $(seq 16); do
        crop_cell "$work/shuffled.png" "$n" 1 "$work/cell.png"
        convert "$start/skin/$n.bmp" -resize '69x69!' "$work/tile.png"
        d=$(difference "$work/cell.png" "$work/tile.png")
        awk "BEGIN { exit !($d > 0.05) }" && return 0
    done
    echo "F2 did not shuffle the board"
    return 1
}

# Checks that cell 5 shows plain red.
red_cell_5() {
    screenshot "$window" "$work/second.png"
    [ "$(pixel "$work/second.png" 35 $((menu + 70 + 35)))" = "255,0,0" ] ||
        { echo "cell 5 does not show the player's tile"; return 1; }
}

# Checks that cells at scale 2, pictured into $1, show their 138-pixel tiles pixel for pixel.
crisp_at_2x() {
    screenshot "$window" "$1"
    for n in 1 7 16; do
        crop_cell "$1" "$n" 2 "$work/cell.png"
        d=$(difference "$work/cell.png" "$start/skin/$n.bmp")
        awk "BEGIN { exit !($d < 0.01) }" || { echo "cell $n at 2x is not crisp ($d)"; return 1; }
    done
}

shots="$build/screenshots"
mkdir -p "$shots"

# First run of a new player: the start directory is made and the cells show the default skin.
new_home player
start="$HOME/.local/share/sdvigunki"
start_game "$prefix/bin/sdvigunki"
why=$(eventually shows_solved_skin "$shots/installed-1x.png") || fail "$why"
for f in skin/{1..16}.bmp sound/shh.wav sound/truba.wav sound/finish.wav; do
    cmp -s "$prefix/share/sdvigunki/$f" "$start/$f" || fail "the launcher did not copy $f"
done
grep -qxF "\"InstDir\"=\"$start/\"" "$HOME/.config/sdvigunki/registry.reg" ||
    fail "the program did not start in $start"
# Neighbouring tiles tell apart, so the comparison above can fail.
crop_cell "$shots/installed-1x.png" 16 1 "$work/cell.png"
convert "$start/skin/2.bmp" -resize '69x69!' "$work/tile.png"
d=$(difference "$work/cell.png" "$work/tile.png")
awk "BEGIN { exit !($d > 0.05) }" || fail "tiles 2 and 16 look alike (difference $d)"
# And the game plays: a new game shuffles the board.
xdotool key F2
why=$(eventually shuffled) || fail "$why"
end_game

# The player changes a tile, adds a skin of their own and loses a sound: the next run keeps
# their files and brings back only the missing one.
convert -size 30x30 xc:red -type TrueColor "BMP3:$start/skin/5.bmp"
mkdir -p "$start/skin/mine"
cp "$start/skin/5.bmp" "$start/skin/mine/1.bmp"
cp "$start/skin/5.bmp" "$work/changed.bmp"
rm "$start/sound/shh.wav"
start_game "$prefix/bin/sdvigunki"
cmp -s "$work/changed.bmp" "$start/skin/5.bmp" || fail "the changed tile was overwritten"
[ -f "$start/skin/mine/1.bmp" ] || fail "the player's own skin is gone"
cmp -s "$prefix/share/sdvigunki/sound/shh.wav" "$start/sound/shh.wav" ||
    fail "the missing sound was not copied again"
why=$(eventually red_cell_5) || fail "$why"
end_game

# At twice the scale the window is twice as large and a cell shows its 138-pixel tile pixel for
# pixel, not blown up from a smaller picture. This player has a data folder of their own.
new_home player2x
export XDG_DATA_HOME="$HOME/data"
start="$XDG_DATA_HOME/sdvigunki"
start_game "$prefix/bin/sdvigunki" 2
why=$(eventually crisp_at_2x "$shots/installed-2x.png") || fail "$why"
end_game
unset XDG_DATA_HOME

# The Debian package, installed for real. Only as root, and never over a copy installed already.
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W sdvigunki >/dev/null 2>&1; then
    (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack could not build the package"
    deb=$(ls "$work"/package/sdvigunki_*.deb)
    dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"
    dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL"
    # Another dpkg or apt run on the machine holds the lock for a while: wait for it.
    for _ in $(seq 60); do
        dpkg -i "$deb" >"$work/dpkg.log" 2>&1 && { package_installed=yes; break; }
        grep -q lock "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
        sleep 2
    done
    [ -n "$package_installed" ] || fail "dpkg stayed locked"
    new_home packaged
    start_game /usr/bin/sdvigunki
    [ -f "$HOME/.local/share/sdvigunki/skin/16.bmp" ] || fail "the packaged launcher made no skin"
    end_game
    dpkg -r sdvigunki >/dev/null
    package_installed=""
    [ ! -e /usr/bin/sdvigunki ] || fail "dpkg -r left /usr/bin/sdvigunki"
    echo "install: the package ($(dpkg-deb -f "$deb" Depends)) installs, runs and uninstalls"
fi
echo "install: all checks passed"
