#!/usr/bin/env bash
# --help in the language the locale asks for, and the usage after a wrong argument with it,
# without a display, as a player would ask for it; then the game's window, titled in that
# language.
source "$(dirname "$0")/common.sh"

# Each case: the locale's variables, then the language the help must be in.
cases=(
    "LANG=C ru"
    "LANG=ru_RU.UTF-8 ru"
    "LANG=en_US.UTF-8 en"
    "LANG=de_DE.UTF-8 en"
    "LC_ALL=en_US.UTF-8 LANG=ru_RU.UTF-8 en"
    "LANG=ru_RU.UTF-8 LANGUAGE=en:ru en"
    "LANG=en_US.UTF-8 LANGUAGE=ru ru"
    "LANG=C LANGUAGE=en ru"
)
for case in "${cases[@]}"; do
    read -r -a words <<<"$case"
    language=${words[-1]}
    variables=("${words[@]:0:${#words[@]}-1}")
    env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE \
        "${variables[@]}" "$program" --help >"$work/help" 2>"$work/help.err" ||
        fail "--help under ${variables[*]} failed: $(cat "$work/help.err")"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE \
        "${variables[@]}" "$program" --no-such-option 2>"$work/unknown" || status=$?
    [ "$status" -eq 1 ] || fail "an unknown option under ${variables[*]} gave status $status"
    if [ "$language" = en ]; then
        head -n 1 "$work/help" | grep -qx 'Usage: sdvigunki \[options\]' &&
            grep -q '^Sdvigunki, the 15-puzzle' "$work/help" &&
            ! grep -qP '\p{Cyrillic}' "$work/help" &&
            grep -q '^Usage: sdvigunki' "$work/unknown" ||
            fail "--help under ${variables[*]} is not English: $(cat "$work/help" "$work/unknown")"
    else
        head -n 1 "$work/help" | grep -qx 'Использование: sdvigunki \[параметры\]' &&
            grep -q '^Сдвигунки, игра в пятнашки' "$work/help" &&
            ! grep -qE 'Usage|Options|Displays' "$work/help" &&
            grep -q '^Использование: sdvigunki' "$work/unknown" ||
            fail "--help under ${variables[*]} is not Russian: $(cat "$work/help" "$work/unknown")"
    fi
done

# The main window's title in English, and in Russian under the C locale, which passes over
# LANGUAGE. (Under a Russian locale the machine lacks, Qt writes the X11 title that xdotool
# searches, WM_NAME, as Latin-1, and it would not match.)
start_xvfb
cd "$start"
for case in "LC_ALL=en_US.UTF-8 Sdvigunki" "LANGUAGE=en Сдвигунки"; do
    read -r variable title <<<"$case"
    env "$variable" "$program" &
    game=$!
    window=$(wait_for_window "$title") || fail "no window \"$title\" under $variable"
    focus_window "$window"
    xdotool key F10
    wait_for_exit "$game" || fail "F10 did not end the game under $variable"
done
echo "languages: all checks passed"
