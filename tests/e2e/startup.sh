#!/usr/bin/env bash
# The program starts with the solved board of its skin, seeds its settings, and ends with F10.
# Without a display it says so in one line; Qt's options given with "=" are refused.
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

# Without a display the program says so in one line on the standard error and ends with status
# 1 before Qt starts, whatever should have named one: nothing, a display that is not running,
# or a platform asked for by QT_QPA_PLATFORM or -platform. (Qt itself would abort.)
free=100
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
mkdir -p "$work/runtime"
# Runs the program as $2... with no display set, in the runtime folder $work/runtime, for at
# most 20 s (a program that opened a window would stay); prints its status.
without_display() {
    local status=0
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
        -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work/runtime" "$@" >"$work/out" 2>"$work/err" \
        </dev/null || status=$?
    echo "$status"
}
check_no_display() {
    local name=$1 status
    shift
    status=$(without_display "$@")
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1: $(head -c 500 "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] &&
        grep -q '^sdvigunki: cannot start without a display: ' "$work/err" ||
        fail "$name: the program said $(head -c 500 "$work/err")"
    [ ! -s "$work/out" ] || fail "$name: the program printed $(head -c 500 "$work/out")"
}
check_no_display "nothing set" "$program"
check_no_display "X11 display not running" DISPLAY=":$free" "$program"
check_no_display "X11 display of -display not running" DISPLAY="$DISPLAY" \
    "$program" -display ":$free"
check_no_display "X11 asked for" QT_QPA_PLATFORM=xcb "$program"
check_no_display "-platform xcb over QT_QPA_PLATFORM" QT_QPA_PLATFORM=offscreen \
    "$program" -platform xcb
check_no_display "Wayland session" XDG_SESSION_TYPE=wayland "$program"
check_no_display "Wayland display not running, then X11" QT_QPA_PLATFORM="wayland;xcb" \
    WAYLAND_DISPLAY=wayland-9 "$program"

# A platform without a display (offscreen) needs none: the game starts on it and seeds its
# settings.
check_starts() {
    local name=$1
    shift
    rm -rf "$XDG_CONFIG_HOME"
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" &
    game=$!
    eventually grep -q '"Pos3Xod"' "$hive" >/dev/null || fail "$name: the game did not start"
    kill "$game"
    wait "$game" || true
}
check_starts "QT_QPA_PLATFORM=offscreen" QT_QPA_PLATFORM=offscreen "$program"
check_starts "-platform offscreen" "$program" -platform offscreen

# Qt takes its options only as words of their own: given with "=", which Qt would pass over,
# they are refused with the usage.
for option in -platform=offscreen --platform=offscreen -display=:0 -style=fusion; do
    status=$(without_display QT_QPA_PLATFORM=offscreen "$program" "$option")
    [ "$status" -eq 1 ] &&
        grep -qF "Qt's option '$option' takes its value as the next argument" "$work/err" &&
        grep -q '^Usage: sdvigunki' "$work/err" ||
        fail "$option gave status $status: $(head -c 500 "$work/err")"
done
echo "startup: all checks passed"
