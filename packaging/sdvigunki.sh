#!/bin/sh
# Starts the game in the player's own start directory, where it finds its skin and sounds and
# writes new skins. On first use the directory is made with a copy of the installed data; later
# runs copy only the files it lacks, so nothing the player changed or added is ever overwritten.
set -e
prefix=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
data="$prefix/share/sdvigunki"

# A relative or empty XDG_DATA_HOME does not count, as the XDG base directory rules say.
case "${XDG_DATA_HOME:-}" in
/*) start="$XDG_DATA_HOME/sdvigunki" ;;
*) start="$HOME/.local/share/sdvigunki" ;;
esac

for file in "$data"/skin/* "$data"/sound/*; do
    folder="$start/$(basename "$(dirname "$file")")"
    mkdir -p "$folder"
    target="$folder/$(basename "$file")"
    [ -e "$target" ] || [ -L "$target" ] || cp "$file" "$target"
done

cd "$start"
exec "$prefix/lib/sdvigunki/sdvigunki"
