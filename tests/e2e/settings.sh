#!/usr/bin/env bash
# A pipe in place of the settings file: the program does not wait on it. The failure is shown
# before the window, the game then runs on the folders of a fresh start and can be played and
# solved, and the pipe is left as it was. Then a file size limit that the save at start-up would
# pass: reported as a full disk, and the game goes on.
source "$(dirname "$0")/common.sh"
mkdir -p "$XDG_CONFIG_HOME/sdvigunki"
mkfifo "$hive"

# Prints the id of the visible window titled "Сдвигунки" whose width is (with $1 = "main") or is
# not (with $1 = "box") that of the main window, waiting up to 30 s for it.
game_window() {
    local id
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "^Сдвигунки\$" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            if { [ "$1" = main ] && [ "$WIDTH" -eq 281 ]; } ||
                { [ "$1" = box ] && [ "$WIDTH" -ne 281 ]; }; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no $1 window appeared"
}

# Answers the message box with its OK button.
answer_message() {
    local box
    box=$(game_window box)
    focus_window "$box"
    xdotool key Return
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^Сдвигунки\$" | grep -qx "$box" || return 0
        sleep 0.1
    done
    fail "the message box stayed open"
}

start_xvfb
cd "$start"
"$program" &
game=$!
answer_message
window=$(game_window main)
focus_window "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$((HEIGHT - 302))
wait_for_board "$solved_board"

xdotool key F2
board=$(eventually shuffled_board) || fail "F2 did not shuffle: $board"
xdotool key --delay 15 $("$here/solve.py" $board)
# The record cannot be stored either, and that is said.
answer_message
why=$(eventually win_picture_shown) || fail "$why"

[ -p "$hive" ] || fail "the pipe was replaced"
[ "$(ls -A "$XDG_CONFIG_HOME/sdvigunki")" = registry.reg ] ||
    fail "files were written beside the pipe: $(ls -A "$XDG_CONFIG_HOME/sdvigunki")"
end_game

# A file size limit (ulimit -f) below what the save at start-up writes: the save fails as on a
# full disk, which is reported, and the game goes on; the file stays as it was and no temporary
# file is left. (The system's signal for it, SIGXFSZ, would otherwise end the program.)
rm "$hive"
{
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n;'
    head -c 20000 /dev/zero | tr '\0' x
    printf '\n'
} >"$hive"
cp "$hive" "$work/hive.before"
(
    ulimit -f 10
    exec "$program"
) &
game=$!
answer_message
window=$(game_window main)
focus_window "$window"
wait_for_board "$solved_board"
cmp -s "$hive" "$work/hive.before" || fail "the settings file was changed past the limit"
[ "$(ls -A "$XDG_CONFIG_HOME/sdvigunki" | tr '\n' ' ')" = "registry.reg registry.reg.lock " ] ||
    fail "files were left beside the settings file: $(ls -A "$XDG_CONFIG_HOME/sdvigunki")"
end_game
echo "settings: all checks passed"
