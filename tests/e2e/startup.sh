#!/usr/bin/env bash
# The program starts with the solved board of its skin, seeds its settings, and ends with F10.
# On a display or platform it cannot start on it says so in one line; Qt's options are taken in
# the forms Qt takes, and others given with "=" are refused. Run from a build tree, it keeps its
# settings there.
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

# A display or platform the game cannot start on is told in one line on the standard error, with
# status 1, before Qt starts, whatever stands in the way: nothing set, a display that is not
# running, that refuses the connection or has no such screen, a name that is no display's, or a
# platform asked for by QT_QPA_PLATFORM or -platform that cannot start here. (Qt itself would
# abort, or crash.)
free=100
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
mkdir -p "$work/runtime"
number=${DISPLAY#:}
# Prints a display number from 100 on whose TCP port (6000 and the number) is free on this
# machine; with "listen", listens there, closing every connection at once, and prints the number
# when it does.
tcp_display() {
    exec python3 -c '
import socket, sys
for number in range(100, 1000):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", 6000 + number))
    except OSError:
        continue
    if sys.argv[1:] != ["listen"]:
        print(number)
        break
    s.listen(8)
    print(number, flush=True)
    while True:
        s.accept()[0].close()
' "$@"
}
unused=$(tcp_display)
(tcp_display listen >"$work/closing") &
closing=$!
# The same on a Wayland socket in the runtime folder.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
while True:
    s.accept()[0].close()
' "$work/runtime/wayland-closing" &
wayland_closing=$!
# An X server that takes only clients with its cookie, which the player lacks.
xauth -q -f "$work/cookie" add :0 . "$(mcookie)"
Xvfb -displayfd 3 -auth "$work/cookie" -nolisten tcp -noreset 3>"$work/cookie-display" \
    >/dev/null 2>&1 &
cookie_server=$!
trap 'kill $XVFB_PID $closing $wayland_closing $cookie_server 2>/dev/null; rm -rf "$work"' EXIT
: >"$work/no-cookies"
# Whether the server's number is written in file $1, or the socket $1 is there.
ready() { [ -S "$1" ] || grep -q . "$1" 2>/dev/null || { echo "$1 is not ready"; return 1; }; }
for server in "$work/closing" "$work/cookie-display" "$work/runtime/wayland-closing"; do
    why=$(eventually ready "$server") || fail "$why"
done

# Runs the program as $2... with no display set, in the runtime folder $work/runtime, for at
# most 20 s (a program that opened a window would stay); prints its status.
without_display() {
    local status=0
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
        -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work/runtime" "$@" >"$work/out" 2>"$work/err" \
        </dev/null || status=$?
    echo "$status"
}
# Checks that the program, run as $3..., ends with status 1 and says in one line on the standard
# error "sdvigunki: cannot start" and then what the pattern $2 matches.
check_refused() {
    local name=$1 line="^sdvigunki: cannot start$2\$" status
    shift 2
    status=$(without_display "$@")
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1: $(head -c 500 "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qE "$line" "$work/err" ||
        fail "$name: the program said $(head -c 500 "$work/err")"
    [ ! -s "$work/out" ] || fail "$name: the program printed $(head -c 500 "$work/out")"
}
# What it says after "cannot start": that there is no display, and why; or that the platform $1
# is not one the game runs on.
none=" without a display:"
gone="is not running or refused the connection"
not_ours() { echo ": platform \"$1\" is not one the game runs on \\(xcb, wayland, offscreen\\)"; }
closing_display="127.0.0.1:$(cat "$work/closing")"
cookie_display=":$(cat "$work/cookie-display")"
#             the case
#                 what it says
#                 how it is run
check_refused "nothing set" \
    "$none DISPLAY is not set" "$program"
check_refused "X11 display not running" \
    "$none X11 display :$free $gone" DISPLAY=":$free" "$program"
check_refused "X11 display of -display not running" \
    "$none X11 display :$free $gone" DISPLAY="$DISPLAY" "$program" -display ":$free"
check_refused "X11 display on a TCP port without a server" \
    "$none X11 display localhost:$unused $gone" DISPLAY="localhost:$unused" "$program"
check_refused "X11 display that closes every connection" \
    "$none X11 display $closing_display $gone" DISPLAY="$closing_display" "$program"
check_refused "X11 display without the player's cookie" \
    "$none X11 display $cookie_display refused the connection: .+" \
    DISPLAY="$cookie_display" XAUTHORITY="$work/no-cookies" "$program"
check_refused "X11 screen that is not there" \
    "$none X11 display :$number.5 has no such screen" DISPLAY=":$number.5" "$program"
check_refused "X11 display name with more after it" \
    "$none :${number}junk is not an X11 display name" DISPLAY=":${number}junk" "$program"
check_refused "X11 display name without a colon" \
    "$none $number is not an X11 display name" DISPLAY="$number" "$program"
check_refused "X11 asked for" \
    "$none DISPLAY is not set" QT_QPA_PLATFORM=xcb "$program"
check_refused "X11 asked for in capitals" \
    "$none DISPLAY is not set" QT_QPA_PLATFORM=XCB "$program"
check_refused "-platform xcb over QT_QPA_PLATFORM" \
    "$none DISPLAY is not set" QT_QPA_PLATFORM=offscreen "$program" -platform xcb
check_refused "Wayland session" \
    "$none Wayland display wayland-0 is not running, and DISPLAY is not set" \
    XDG_SESSION_TYPE=wayland "$program"
check_refused "Wayland display not running, then X11" \
    "$none Wayland display wayland-9 is not running, and DISPLAY is not set" \
    QT_QPA_PLATFORM="wayland;xcb" WAYLAND_DISPLAY=wayland-9 "$program"
check_refused "Wayland display that closes every connection" \
    "$none Wayland display wayland-closing refused the connection" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-closing "$program"
check_refused "a platform misspelt" \
    "$(not_ours xbc)" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xbc "$program"
check_refused "eglfs" \
    "$(not_ours eglfs)" QT_QPA_PLATFORM=eglfs "$program"
check_refused "linuxfb" \
    "$(not_ours linuxfb)" QT_QPA_PLATFORM=linuxfb "$program"
check_refused "-platform linuxfb" \
    "$(not_ours linuxfb)" DISPLAY="$DISPLAY" "$program" -platform linuxfb
check_refused "no platform named" \
    ": QT_QPA_PLATFORM names no platform" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=";" "$program"

# A platform without a display (offscreen) needs none: the game starts on it and seeds its
# settings. So it does on a display named as X11 clients take it, and with Qt's options in the
# forms Qt takes.
check_starts() {
    local name=$1
    shift
    rm -rf "$XDG_CONFIG_HOME"
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" 2>"$work/err" &
    game=$!
    eventually grep -q '"Pos3Xod"' "$hive" >/dev/null ||
        fail "$name: the game did not start: $(head -c 500 "$work/err")"
    kill "$game"
    wait "$game" || true
}
printf 'QMainWindow { background: rgb(1, 2, 3) }\n' >"$work/style.qss"
check_starts "QT_QPA_PLATFORM=offscreen" QT_QPA_PLATFORM=offscreen "$program"
check_starts "-platform offscreen" "$program" -platform offscreen
check_starts "X11 display number with a leading zero" DISPLAY=":0$number" "$program"
check_starts "X11 asked for in capitals, with a display" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=XCB \
    "$program"
for option in -style=fusion --style=windows "-style fusion" "-stylesheet=$work/style.qss" \
    "-stylesheet $work/style.qss"; do
    # shellcheck disable=SC2086 # the option and its value as words of their own
    check_starts "$option" DISPLAY="$DISPLAY" "$program" $option
done

# Run from a build tree (CMakeCache.txt beside the program), the game keeps its settings in the
# tree's config/ and never writes the player's own.
tree="$work/tree"
mkdir -p "$tree" "$work/home"
cp "$program" "$tree/sdvigunki"
touch "$tree/CMakeCache.txt"
(cd "$start" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$work/home" \
    "$tree/sdvigunki" -platform offscreen) &
game=$!
eventually grep -q '"Pos3Xod"' "$tree/config/sdvigunki/registry.reg" >/dev/null ||
    fail "the build tree's settings were not made in $tree/config"
kill "$game"
wait "$game" || true
[ ! -e "$work/home/.config" ] || fail "a run from the build tree wrote $work/home/.config"

# Qt takes most of its options only as words of their own: given with "=", which Qt would pass
# over, they are refused with the usage.
for option in -platform=offscreen --platform=offscreen -display=:0 -title=game; do
    status=$(without_display QT_QPA_PLATFORM=offscreen "$program" "$option")
    [ "$status" -eq 1 ] &&
        grep -qF "Qt's option '$option' takes its value as the next argument" "$work/err" &&
        grep -q '^Использование: sdvigunki' "$work/err" ||
        fail "$option gave status $status: $(head -c 500 "$work/err")"
done
echo "startup: all checks passed"
