#!/usr/bin/env bash
# The program starts with the solved board of its skin, seeds its settings, and ends with F10.
source "$(dirname "$0")/common.sh"
start_game

[ "$WIDTH" -eq 281 ] || fail "window is $WIDTH pixels wide, not 281"
[ "$menu" -gt 10 ] || fail "no room for the menu bar: window is $HEIGHT pixels high"
wait_for_board "$solved_board"

hive="$XDG_CONFIG_HOME/sdvigunki/registry.reg"
for line in "\"InstDir\"=\"$start/\"" "\"SkinPath\"=\"$start/skin/\"" \
    '"Pos1Name"="Ulmeno"' '"Pos1Xod"=dword:0000001d' '"Pos2Name"=""' \
    '"Pos2Xod"=dword:00000032' '"Pos3Name"=""' '"Pos3Xod"=dword:0000004b'; do
    grep -qxF "$line" "$hive" || fail "the hive lacks the line $line"
done

end_game
echo "startup: all checks passed"
