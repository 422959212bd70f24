#!/usr/bin/env bash
# The scripted session of ./run.sh on a machine without sound: the sound library finds no device
# (ALSA with a configuration that defines none), the program plays silently and prints nothing,
# and the session lists just the two screenshots it took, not those left by earlier runs.
set -euo pipefail
build=$(dirname "$(realpath "$1")")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/screenshots"
touch "$build/screenshots/left-by-an-earlier-run.png"
: >"$work/alsa.conf"
unset XDG_RUNTIME_DIR
SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/alsa.conf" XDG_CONFIG_HOME="$work/config" \
    "$root/tools/headless-session.sh" "$build" >"$work/output" 2>&1
expected=$(printf 'Screenshots:\n%s\n%s' "$build/screenshots/start.png" "$build/screenshots/game.png")
if [ "$(cat "$work/output")" != "$expected" ]; then
    echo "FAIL: the session printed:" >&2
    cat "$work/output" >&2
    exit 1
fi
echo "quiet: all checks passed"
