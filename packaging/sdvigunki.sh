#!/bin/sh
# Starts the game in the player's own start directory, where it finds its skin and sounds and
# writes new skins. The directory holds a copy of the installed data: a file it lacks is copied,
# and a copy the player never changed follows the installed file when an upgrade changes it; a
# file the player changed or added is never touched. .installed-data there records the checksum
# of each file as last copied. Each copy is made under a temporary name and renamed into place,
# so none is ever left cut short; a copy that fails is reported and the game starts all the same.
prefix=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
data="$prefix/share/sdvigunki"
program="$prefix/lib/sdvigunki/sdvigunki"

# Help and version need no data.
for argument in "$@"; do
    case $argument in
    -h | -help | --help | -v | -version | --version)
        exec "$program" "$@"
        ;;
    esac
done

# A relative or empty XDG_DATA_HOME does not count, as the XDG base directory rules say.
case "${XDG_DATA_HOME:-}" in
/*) start="$XDG_DATA_HOME/sdvigunki" ;;
*) start="$HOME/.local/share/sdvigunki" ;;
esac
mkdir -p "$start" && cd "$start" || exit 1

checksum() { sha256sum <"$1" 2>/dev/null | cut -c1-64; }
record=.installed-data
sums=""
for file in "$data"/skin/* "$data"/sound/*; do
    name=${file#"$data/"}
    installed=$(checksum "$file")
    copied=$(awk -v name="$name" '$2 == name { print $1 }' "$record" 2>/dev/null)
    copy=yes
    if [ -e "$name" ] || [ -L "$name" ]; then
        current=$(checksum "$name")
        if [ "$current" = "$installed" ]; then
            copy=no copied=$installed
        elif [ -L "$name" ]; then
            copy=no
        elif [ -n "$copied" ] && [ "$current" = "$copied" ]; then
            : # an earlier copy the player never changed
        elif ! LC_ALL=C cmp "$name" "$file" 2>&1 | grep -qF "EOF on $name"; then
            # The player's own file, or one copied before checksums were recorded. Only a
            # leading part of the installed file, a copy cut short by an earlier launcher, is
            # copied again.
            copy=no
        fi
    fi
    if [ $copy = yes ]; then
        temp="$(dirname "$name")/.$(basename "$name").new"
        if mkdir -p "$(dirname "$name")" && cp "$file" "$temp" && mv -f "$temp" "$name"; then
            copied=$installed
        else
            rm -f "$temp"
            echo "sdvigunki: could not copy $file to $start/$name" >&2
        fi
    fi
    [ -z "$copied" ] || sums="$sums$copied  $name
"
done
if ! { printf %s "$sums" >"$record.new" && mv -f "$record.new" "$record"; } 2>/dev/null; then
    rm -f "$record.new"
    echo "sdvigunki: could not write $start/$record" >&2
fi

exec "$program" "$@"
