# Helpers for driving the real game on a virtual X display. Sourced by the headless session of
# run.sh and by the end-to-end test. Without a window manager windows get the focus by xdotool.

# Starts Xvfb on a free display with a screen of $1 pixels (WIDTHxHEIGHT, 1024x768 by default),
# exports DISPLAY and leaves the server's id in XVFB_PID for the caller to end. The server picks
# the display number itself, so runs side by side (parallel tests, other checkouts) never end up
# on one display.
start_xvfb() {
    local number size=${1:-1024x768}
    number=$(mktemp)
    # Without -noreset the server resets when its last client leaves, and a program started in
    # that moment (the next run of a test) finds no display.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        if [ -s "$number" ]; then
            export DISPLAY=":$(cat "$number")"
            rm -f "$number"
            return 0
        fi
        sleep 0.1
    done
    kill $XVFB_PID 2>/dev/null
    rm -f "$number"
    echo "Could not start Xvfb" >&2
    return 1
}

# Starts window manager $1 (openbox) on the display and waits until it manages it.
# It ends with the display.
start_window_manager() {
    "$1" >/dev/null 2>&1 &
    local why
    why=$(eventually window_manager_runs "$1") || { echo "$why" >&2; return 1; }
}
window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
        { echo "$1 did not start"; return 1; }
}

# Prints the id of the visible window whose title is exactly $1, waiting up to 60 s for it.
wait_for_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "No window \"$1\" appeared" >&2
    return 1
}

# Waits up to 30 s until no visible window has the title $1.
wait_until_gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

focus_window() {
    xdotool windowfocus --sync "$1"
}

# Saves a picture of the window $1 to the file $2.
screenshot() {
    import -window "$1" "$2"
}

# Prints the colour of pixel ($2, $3) of picture $1 as "r,g,b".
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Waits up to 30 s for process $1 to end.
wait_for_exit() {
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}


# Runs the check $@ until it passes, for up to 30 s, since the program may not have got that far
# yet on a busy machine; prints the check's output of the last try, which says why it failed.
eventually() {
    local why
    for _ in $(seq 60); do
        why=$("$@") && { echo "$why"; return 0; }
        sleep 0.5
    done
    echo "$why"
    return 1
}
