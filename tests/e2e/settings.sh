#!/usr/bin/env bash
# A pipe in place of the settings file: the program does not wait on it. The failure is shown
# before the window, the game then runs on the folders of a fresh start and can be played and
# solved, and the pipe is left as it was.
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
echo "settings: all checks passed"
