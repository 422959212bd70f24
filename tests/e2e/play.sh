#!/usr/bin/env bash
# A whole game through real key presses: F2 scrambles the board, an arrow moves the tile next to
# the blank, and the game is solved, which shows the win picture in place of the grid and enters
# the record table: the name typed takes the first place and the old places move down.
source "$(dirname "$0")/common.sh"
mkdir -p "$XDG_CONFIG_HOME/sdvigunki"
hive="$XDG_CONFIG_HOME/sdvigunki/registry.reg"
cat >"$hive" <<'HIVE'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Brelkon]
"Pos1Name"="Bob"
"Pos1Xod"=dword:000003e8
"Pos2Name"="Eve"
"Pos2Xod"=dword:000007d0
"Pos3Name"="Max"
"Pos3Xod"=dword:00000bb8
HIVE
start_game

xdotool key F2
sleep 0.3
board=$(read_board)
[ "$(echo $board | tr ' ' '\n' | sort -n | tr '\n' ' ')" = "$(seq -s ' ' 16) " ] ||
    fail "the new board is not the sixteen tiles: $board"
[ "$board" != "$(seq -s ' ' 16) " ] || fail "F2 left the board solved"

# Left slides the tile right of the blank into it, unless the blank is in the right-hand column.
cells=($board)
for c in $(seq 0 15); do [ "${cells[$c]}" -eq 16 ] && blank=$c; done
if [ $((blank % 4)) -eq 3 ]; then key=Right step=-1; else key=Left step=1; fi
xdotool key $key
sleep 0.2
expected=("${cells[@]}")
expected[$blank]=${cells[$((blank + step))]}
expected[$((blank + step))]=16
board=$(read_board)
[ "$board" = "${expected[*]} " ] || fail "$key made $board of ${cells[*]}"

keys=$("$here/solve.py" $board)
moves=$(($(echo $keys | wc -w) + 1))
echo "solving in $moves moves"
xdotool key --delay 15 $keys

# The win picture is purple where the grid was.
name_window=$(wait_for_window "Введите имя")
shot="$work/win.png"
screenshot "$window" "$shot"
IFS=, read -r r g b <<<"$(pixel "$shot" 10 $((menu + 10)))"
[ "$r" -gt "$g" ] && [ "$b" -gt "$g" ] || fail "no win picture: the top-left corner is $r,$g,$b"

focus_window "$name_window"
xdotool type --delay 20 "Ann Lee"
xdotool key Return
wait_until_gone "Введите имя" || fail "the name entry window stayed open"
expected=$(printf '"Pos1Name"="Ann Lee"\n"Pos1Xod"=dword:%08x\n"Pos2Name"="Bob"\n"Pos2Xod"=dword:000003e8\n"Pos3Name"="Eve"\n"Pos3Xod"=dword:000007d0' "$moves")
[ "$(grep '^"Pos' "$hive")" = "$expected" ] || fail "the record table reads $(grep '^"Pos' "$hive")"

end_game
echo "play: all checks passed"
