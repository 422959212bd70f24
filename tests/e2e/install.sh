#!/usr/bin/env bash
# Installs the game into a temporary prefix and starts it through the installed command, as a
# new player would from the menu: the program makes the player's start directory with links to the
# default skin and sounds, a later run keeps whatever the player changed or added there, an
# upgrade reaches the files the player never changed, copies made by earlier versions become
# links, and launches in pairs at once never lose a file; two installations keep each other's
# links, and a lock held on is waited for only so long. Also checks the installed metadata and
# manual page, the command line through the installed command, takes
# pictures of the main window at 1x and 2x (a 2x cell must show its picture pixel for pixel), and
# builds the Debian package, checks it with lintian and runs it unpacked into a temporary root.
# Nothing is installed into the machine.
source "$(dirname "$0")/common.sh"
build=$(dirname "$program")

# Each run is a new player: a home of its own and no XDG variables from outside.
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
new_home() {
    export HOME="$work/$1"
    mkdir -p "$HOME"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
id=io.github.sdvigunki.sdvigunki
[ -x "$prefix/lib/sdvigunki/sdvigunki" ] || fail "no program lib/sdvigunki/sdvigunki"
[ "$(realpath "$prefix/games/sdvigunki")" = "$(realpath "$prefix/lib/sdvigunki/sdvigunki")" ] ||
    fail "games/sdvigunki does not lead to the program"
# The links in the player's folder lead to the installed files, by the path the program finds.
data=$(realpath "$prefix/share/sdvigunki")
defaults=$(cd "$data" && echo skin/* sound/*)
for f in skin/{1..16}.bmp sound/shh.wav sound/truba.wav sound/finish.wav solver/patterns.bin; do
    [ -f "$prefix/share/sdvigunki/$f" ] || fail "no share/sdvigunki/$f"
done
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/sdvigunki.png"
    [ "$(identify -format %wx%h "$icon")" = "${size}x$size" ] || fail "icon $icon"
done
svg="$prefix/share/icons/hicolor/scalable/apps/sdvigunki.svg"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "no scalable icon $svg"
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Name=Sdvigunki' "$entry" && grep -qx 'Name\[ru\]=Сдвигунки' "$entry" ||
    fail "the desktop entry's name"
# Words in Russian are the Russian keywords, not the untranslated ones.
grep -q '^Keywords\[ru\]=.*пятнашки;' "$entry" || fail "no Russian keywords"
! grep '^Keywords=' "$entry" | LC_ALL=C grep -q '[^ -~]' || fail "untranslated keywords not in English"
grep -qx 'Categories=Game;LogicGame;' "$entry" || fail "the desktop entry's categories"
grep -qx 'Exec=sdvigunki' "$entry" || fail "the desktop entry's command"
grep -qx "StartupWMClass=$id" "$entry" || fail "the desktop entry's window class"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "the metainfo does not validate"
grep -q '<project_license>MIT</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo names no licence"
[ -f "$prefix/share/doc/sdvigunki/copyright" ] || fail "no copyright file"
manual=$(man -l "$prefix/share/man/man6/sdvigunki.6.gz" 2>&1) || fail "man -l: $manual"
for heading in NAME SYNOPSIS OPTIONS KEYS FILES; do
    grep -qx "$heading" <<<"$manual" || fail "the manual page has no $heading"
done

# The command line through the installed command: --version prepares nothing and needs no
# display, and Qt's own options are taken (the platform one is checked before Qt starts).
new_home commands
version=$(env -u DISPLAY "$prefix/games/sdvigunki" --version) || fail "--version failed"
[ "$version" = "sdvigunki $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
    fail "--version printed $version"
[ ! -e "$HOME/.local" ] || fail "--version prepared the player's folder"
status=0
env -u DISPLAY "$prefix/games/sdvigunki" --no-such-option 2>"$work/unknown.log" || status=$?
[ "$status" -eq 1 ] && grep -q "Unknown option 'no-such-option'" "$work/unknown.log" &&
    grep -q '^Использование: sdvigunki' "$work/unknown.log" ||
    fail "an unknown option gave status $status: $(cat "$work/unknown.log")"
status=0
env -u DISPLAY "$prefix/games/sdvigunki" -platform no-such-platform 2>"$work/platform.log" ||
    status=$?
[ "$status" -eq 1 ] && grep -q '"no-such-platform"' "$work/platform.log" ||
    fail "-platform was not taken (status $status): $(cat "$work/platform.log")"

# Checks that every default file in the player's folder $1 but $2 is a link to the installed
# file and that no temporary name is left (the links to the notes below are not the program's).
all_linked() {
    for f in $defaults; do
        [ "$f" = "${2:-}" ] || [ "$(readlink "$1/$f")" = "$data/$f" ] ||
            { echo "$1/$f is not linked"; return 1; }
    done
    local left
    left=$(find "$1" \( -name '*.new*' -o -name '*.sdvigunki-link-*' \) ! -lname "$work/notes.txt")
    [ -z "$left" ] || { echo "temporary names left in $1: $left"; return 1; }
}

# Checks that the program started as $1 runs in the folder $2, past its preparation.
runs_in() {
    [ "$(readlink "/proc/$1/cwd")" = "$(realpath "$2")" ] ||
        { echo "the program $1 does not run in $2"; return 1; }
}

# Pairs of launches at once on a first start (a double click on the menu entry): each pair has a
# new data folder, in which symbolic links to the player's notes stand at the temporary names of
# earlier versions. Every default file must be linked, the notes untouched.
pairs=30
missing=0
echo "the player's notes" >"$work/notes.txt"
for pair in $(seq $pairs); do
    export XDG_DATA_HOME="$work/pairs/$pair" XDG_CONFIG_HOME="$work/pairs/$pair/config"
    folder="$XDG_DATA_HOME/sdvigunki"
    mkdir -p "$folder/skin"
    ln -s "$work/notes.txt" "$folder/skin/.1.bmp.new"
    ln -s "$work/notes.txt" "$folder/.installed-data.new"
    env -u DISPLAY "$prefix/games/sdvigunki" -platform offscreen 2>>"$work/pairs.log" &
    first=$!
    env -u DISPLAY "$prefix/games/sdvigunki" -platform offscreen 2>>"$work/pairs.log" &
    second=$!
    why=$(eventually runs_in $first "$folder") && why=$(eventually runs_in $second "$folder") ||
        fail "$why: $(cat "$work/pairs.log")"
    all_linked "$folder" >>"$work/pairs.log" || missing=$((missing + 1))
    kill $first $second
    wait $first $second || true
done
unset XDG_DATA_HOME XDG_CONFIG_HOME
[ "$(cat "$work/notes.txt")" = "the player's notes" ] || fail "a link at a temporary name was written through"
[ "$missing" -eq 0 ] || fail "$missing of $pairs pairs of launches at once left a file unlinked: $(cat "$work/pairs.log")"
echo "install: $pairs pairs of launches at once, none with a file missing"

# Qt's option -qwindowtitle takes "--version" as the title: the game starts, so the folder is
# prepared and the game runs there, not in the current folder.
new_home title
(cd "$work" && exec "$prefix/games/sdvigunki" -platform offscreen -qwindowtitle --version) &
titled=$!
why=$(eventually runs_in $titled "$HOME/.local/share/sdvigunki") || fail "$why"
why=$(all_linked "$HOME/.local/share/sdvigunki") || fail "$why"
kill $titled
wait $titled || true

start_xvfb

# Starts the launcher $1 at scale $2 (1 by default) and takes its window as take_window does.
start_launcher() {
    local launcher=$1 scale=${2:-1}
    (cd "$work" && QT_SCALE_FACTOR=$scale "$launcher") &
    game=$!
    take_window "$scale"
    [ "$WIDTH" -eq $((281 * scale)) ] || fail "window is $WIDTH pixels wide at scale $scale"
}

# Crops the picture of cell $2 (1..16), inside its one-pixel border, at scale $3 out of the
# picture $1 of the window into the file $4.
crop_cell() {
    local size=$((69 * $3)) x=$(($(cell_x $2) + 1)) y=$(($(cell_y $2) + 1))
    convert "$1" -crop "${size}x$size+$((x * $3))+$((menu + y * $3))" +repage "$4"
}

# How far apart two pictures of one size are, 0 (the same) to 1.
difference() {
    compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
}

# How far cell $2 of the window's picture $1 at scale 1 is from tile $3 of the skin of $start.
cell_from_tile() {
    crop_cell "$1" "$2" 1 "$work/cell.png"
    convert "$start/skin/$3.bmp" -resize '69x69!' "$work/tile.png"
    difference "$work/cell.png" "$work/tile.png"
}

# Checks that the window, pictured into $1 at scale 1, shows the skin of $start solved.
shows_solved_skin() {
    screenshot "$window" "$1"
    for n in $(seq 16); do
        d=$(cell_from_tile "$1" "$n" "$n")
        awk "BEGIN { exit !($d < 0.05) }" || { echo "cell $n shows no tile $n ($d)"; return 1; }
    done
}

# Checks that some cell of the window no longer shows its tile of the solved board.
shuffled() {
    screenshot "$window" "$work/shuffled.png"
    for n in $(seq 16); do
        d=$(cell_from_tile "$work/shuffled.png" "$n" "$n")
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
start_launcher "$prefix/games/sdvigunki"
why=$(eventually shows_solved_skin "$shots/installed-1x.png") || fail "$why"
why=$(all_linked "$start") || fail "$why"
grep -qxF "\"InstDir\"=\"$start/\"" "$HOME/.config/sdvigunki/registry.reg" ||
    fail "the program did not start in $start"
# Neighbouring tiles tell apart, so the comparison above can fail.
d=$(cell_from_tile "$shots/installed-1x.png" 16 2)
awk "BEGIN { exit !($d > 0.05) }" || fail "tiles 2 and 16 look alike (difference $d)"
# And the game plays: a new game shuffles the board.
xdotool key F2
why=$(eventually shuffled) || fail "$why"
end_game

# The player changes a tile (in place of its link), adds a skin of their own and loses a sound:
# the next run keeps their files and brings back only the missing one.
rm "$start/skin/5.bmp"
convert -size 30x30 xc:red -type TrueColor "BMP3:$start/skin/5.bmp"
mkdir -p "$start/skin/mine"
cp "$start/skin/5.bmp" "$start/skin/mine/1.bmp"
cp "$start/skin/5.bmp" "$work/changed.bmp"
rm "$start/sound/shh.wav"
start_launcher "$prefix/games/sdvigunki"
cmp -s "$work/changed.bmp" "$start/skin/5.bmp" || fail "the changed tile was overwritten"
[ -f "$start/skin/mine/1.bmp" ] || fail "the player's own skin is gone"
[ "$(readlink "$start/sound/shh.wav")" = "$data/sound/shh.wav" ] ||
    fail "the missing sound was not linked again"
why=$(eventually red_cell_5) || fail "$why"
end_game

# At twice the scale the window is twice as large and a cell shows its 138-pixel tile pixel for
# pixel, not blown up from a smaller picture. This player has a data folder of their own.
new_home player2x
export XDG_DATA_HOME="$HOME/data"
start="$XDG_DATA_HOME/sdvigunki"
start_launcher "$prefix/games/sdvigunki" 2
why=$(eventually crisp_at_2x "$shots/installed-2x.png") || fail "$why"
end_game
unset XDG_DATA_HOME

# An upgrade: data v1 installed and played by two players, one of whom puts a move sound of
# their own in place; then the installed move sound changes. The next start brings the new sound
# to the player who never changed it and keeps the other's own.
new_home untouched
start_launcher "$prefix/games/sdvigunki"
end_game
new_home changed
start_launcher "$prefix/games/sdvigunki"
end_game
rm "$HOME/.local/share/sdvigunki/sound/shh.wav"
cp "$prefix/share/sdvigunki/sound/finish.wav" "$HOME/.local/share/sdvigunki/sound/shh.wav"
cp "$HOME/.local/share/sdvigunki/sound/shh.wav" "$work/own.wav"
cp "$prefix/share/sdvigunki/sound/truba.wav" "$prefix/share/sdvigunki/sound/shh.wav"
for player in untouched changed; do
    new_home $player
    start_launcher "$prefix/games/sdvigunki"
    end_game
done
cmp -s "$prefix/share/sdvigunki/sound/shh.wav" "$work/untouched/.local/share/sdvigunki/sound/shh.wav" ||
    fail "the upgrade did not reach a move sound the player never changed"
cmp -s "$work/own.wav" "$work/changed/.local/share/sdvigunki/sound/shh.wav" ||
    fail "the upgrade overwrote the player's own move sound"

# A player of an earlier version, whose folder holds copies and their checksums in
# .installed-data: a tile they changed, and one that an early launcher left cut short. The copies
# they never changed become links, the changed tile stays theirs, and the game plays.
new_home earlier
start="$HOME/.local/share/sdvigunki"
mkdir -p "$start"
cp -r "$data/skin" "$data/sound" "$start/"
(cd "$start" && sha256sum $defaults >.installed-data)
cp "$work/changed.bmp" "$start/skin/5.bmp"
head -c 4096 "$data/skin/10.bmp" >"$start/skin/10.bmp"
start_launcher "$prefix/games/sdvigunki"
cmp -s "$work/changed.bmp" "$start/skin/5.bmp" || fail "the migration overwrote a changed tile"
[ ! -L "$start/skin/5.bmp" ] || fail "the migration linked a changed tile"
why=$(all_linked "$start" skin/5.bmp) || fail "$why"
[ ! -e "$start/.installed-data" ] || fail ".installed-data was kept after the migration"
why=$(eventually red_cell_5) || fail "$why"
xdotool key F2
why=$(eventually shuffled) || fail "$why"
end_game

# A folder that cannot be prepared (a file where the sounds belong): the failure is told on the
# terminal and the game starts all the same, in the player's folder.
new_home blocked
start="$HOME/.local/share/sdvigunki"
mkdir -p "$start"
echo "not a folder" >"$start/sound"
"$prefix/games/sdvigunki" -platform offscreen 2>"$work/blocked.log" &
blocked=$!
why=$(eventually runs_in $blocked "$start") || fail "$why"
kill $blocked
wait $blocked || true
grep -q "^sdvigunki: could not open the folder $start/sound: " "$work/blocked.log" ||
    fail "the failure was not told: $(cat "$work/blocked.log")"
[ "$(readlink "$start/skin/1.bmp")" = "$data/skin/1.bmp" ] || fail "the skin was not linked"

# Two installations side by side (/usr/local beside /usr): a start of the other keeps the links
# to this one's files while they are there; once the other's files are gone, its links lead here.
cmake --install "$build" --prefix "$work/other" >/dev/null
other=$(realpath "$work/other/share/sdvigunki")
new_home two
start="$HOME/.local/share/sdvigunki"
# Starts the installed command $1 in the player's folder and ends it once past its preparation.
start_once() {
    "$1" -platform offscreen 2>/dev/null &
    local started=$!
    why=$(eventually runs_in $started "$start") || fail "$why"
    kill $started
    wait $started || true
}
start_once "$prefix/games/sdvigunki"
start_once "$work/other/games/sdvigunki"
why=$(all_linked "$start") || fail "the other installation rewrote the links: $why"
rm -r "$start"
start_once "$work/other/games/sdvigunki"
[ "$(readlink "$start/skin/1.bmp")" = "$other/skin/1.bmp" ] || fail "the other installation linked nothing"
rm -r "$work/other"
start_once "$prefix/games/sdvigunki"
why=$(all_linked "$start") || fail "links to a removed installation were kept: $why"

# The lock is the player's alone; one that another start holds and never lets go (stopped with
# Ctrl+Z, or another user's) is told in one line, and the game starts with what is there.
new_home held
start="$HOME/.local/share/sdvigunki"
"$prefix/games/sdvigunki" -platform offscreen 2>/dev/null &
first=$!
why=$(eventually runs_in $first "$start") || fail "$why"
kill $first
wait $first || true
[ "$(stat -c %a "$start/.lock")" = 600 ] || fail "the lock file is $(stat -c %a "$start/.lock")"
(exec 9<"$start/.lock" && flock 9 && exec sleep infinity) &
holder=$!
held() { ! flock -n "$start/.lock" true || { echo "the lock is not held"; return 1; }; }
why=$(eventually held) || fail "$why"
"$prefix/games/sdvigunki" -platform offscreen 2>"$work/held.log" &
waiting=$!
why=$(eventually runs_in $waiting "$start") || fail "$why: $(cat "$work/held.log")"
kill $waiting $holder
wait $waiting $holder || true
[ "$(grep -c '^sdvigunki: ' "$work/held.log")" -eq 1 ] &&
    grep -q "^sdvigunki: could not lock $start/.lock within 5 seconds (another start holds it), so the folder was not prepared$" "$work/held.log" ||
    fail "the held lock was not told in one line: $(cat "$work/held.log")"

# The Debian package, checked by lintian and unpacked into a temporary root: nothing is installed
# into the machine.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack could not build the package"
deb=$(ls "$work"/package/sdvigunki_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL"
lintian -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
! grep -E '^[EW]: ' "$work/lintian.log" || fail "lintian finds errors or warnings"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in games/sdvigunki lib/sdvigunki/sdvigunki share/man/man6/sdvigunki.6.gz \
    share/doc/sdvigunki/copyright share/doc/sdvigunki/changelog.gz share/sdvigunki/skin/16.bmp; do
    [ -f "$root/usr/$f" ] || fail "the package has no /usr/$f"
done
new_home packaged
start_launcher "$root/usr/games/sdvigunki"
[ "$(readlink "$HOME/.local/share/sdvigunki/skin/16.bmp")" = "$(realpath "$root/usr/share/sdvigunki/skin/16.bmp")" ] ||
    fail "the packaged program linked no skin"
end_game
echo "install: the package ($(dpkg-deb -f "$deb" Depends)) unpacks and runs; lintian: $(grep -cE "^[EWIPX]: " "$work/lintian.log" || true) tags"
echo "install: all checks passed"
