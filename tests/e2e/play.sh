#!/usr/bin/env bash
# A whole game through real key presses: F2 scrambles the board, an arrow moves the tile next to
# the blank, and the game is solved, which shows the win picture in place of the grid and enters
# the record table: the name typed takes the first place and the old places move down.
source "$(dirname "$0")/common.sh"
write_record_table Bob 1000 Eve 2000 Max 3000
start_game

xdotool key F2
board=$(eventually shuffled_board) || fail "F2 did not shuffle: $board"
board=$(move_a_tile "$board")

keys=$("$here/solve.py" $board)
moves=$(($(echo $keys | wc -w) + 1))
echo "solving in $moves moves"
xdotool key --delay 15 $keys

# The win picture is purple where the grid was.
name_window=$(wait_for_window "Введите имя")
why=$(eventually win_picture_shown) || fail "$why"

focus_window "$name_window"
xdotool type --delay 20 "Ann Lee"
xdotool key Return
wait_until_gone "Введите имя" || fail "the name entry window stayed open"
expected=$(printf '"Pos1Name"="Ann Lee"\n"Pos1Xod"=dword:%08x\n"Pos2Name"="Bob"\n"Pos2Xod"=dword:000003e8\n"Pos3Name"="Eve"\n"Pos3Xod"=dword:000007d0' "$moves")
record_table_is() {
    [ "$(grep '^"Pos' "$hive")" = "$expected" ] || { echo "the record table reads $(grep '^"Pos' "$hive")"; return 1; }
}
why=$(eventually record_table_is) || fail "$why"

end_game
echo "play: all checks passed"
