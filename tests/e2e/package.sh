#!/usr/bin/env bash
# The Debian package as a packager gets it: two clean builds of the source ($1) in two folders,
# with other file times, another umask and time zone, give the same .deb byte for byte, its files
# stamped with the changelog's date and no folder of the build left in the program. Then what
# the package tells its player and packager: the README in the documentation folder, both manual
# pages readable in the C locale with every menu command's key and name, the AppStream metadata
# with its Russian text, one version and one contact address throughout. Nothing is installed.
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
unset SOURCE_DATE_EPOCH

# A clean copy of the source: what a clone holds, with the changes not yet committed.
copy_source() {
    mkdir -p "$1"
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done |
        xargs -0 cp -P --parents -t "$1") || fail "could not copy the source into $1"
}
# build_package FOLDER [umask]: builds the copy in FOLDER/src into FOLDER/build, without the
# tests and under the umask given, and makes the package in FOLDER/package. cpack itself runs
# under the usual umask: it gives the package's three members its files' modes.
build_package() {
    (
        umask "${2:-022}"
        cmake -S "$1/src" -B "$1/build" -G Ninja -DBUILD_TESTING=OFF >"$1/build.log"
        cmake --build "$1/build" -j2 >>"$1/build.log"
        umask 022
        cd "$1/build" && cpack -G DEB -B "$1/package" >>"$1/build.log"
    ) 2>&1 || { tail -30 "$1/build.log"; fail "the build in $1 failed"; }
}

one="$work/one"
two="$work/second/folder"
copy_source "$one/src"
copy_source "$two/src"
# The second checkout was made at another time.
find "$two/src" -exec touch -h -d '2001-02-03 04:05:06' {} +
build_package "$one"
TZ=Asia/Yekaterinburg build_package "$two" 002

deb=$(ls "$one"/package/sdvigunki_*.deb)
other=$(ls "$two"/package/sdvigunki_*.deb)
if ! cmp "$deb" "$other"; then
    dpkg-deb -R "$deb" "$work/unpacked-one"
    dpkg-deb -R "$other" "$work/unpacked-two"
    diff -r "$work/unpacked-one" "$work/unpacked-two" || true
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") || true
    fail "two builds gave different packages"
fi

# Every file of the package carries the date of the changelog's newest entry.
signature=$(grep -m1 '^ -- ' "$one/src/packaging/changelog")
epoch=$(date -d "${signature##*>  }" +%s)
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
dpkg-deb -c "$deb" >"$work/contents"
! TZ=UTC0 dpkg-deb -c "$deb" | grep -v " $stamp " || fail "files not stamped $stamp"
! dpkg-deb --ctrl-tarfile "$deb" | TZ=UTC0 tar -tv | grep -v " $stamp " ||
    fail "control files not stamped $stamp"
! TZ=UTC0 ar tv "$deb" | grep -v "$(TZ=UTC0 date -d "@$epoch" '+%b %e %H:%M %Y')" ||
    fail "package members not stamped $stamp"

# The program names neither the source nor the build folder, in the package nor as built.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for binary in "$root/usr/lib/sdvigunki/sdvigunki" "$one/build/sdvigunki"; do
    ! strings -a "$binary" | grep -F "$work" || fail "$binary names a folder of the build"
done

# The player's manual, compressed as Debian does.
grep -q ' \./usr/share/doc/sdvigunki/README\.md\.gz$' "$work/contents" ||
    fail "the package has no README in its doc folder"
zcat "$root/usr/share/doc/sdvigunki/README.md.gz" | cmp -s - "$one/src/README.md" ||
    fail "the packaged README is not the source's"

# One version: the project's, wherever the package shows it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$one/build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build"
release_date=$(date -u -d "@$epoch" +%F)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version"
[ "$(env -u DISPLAY "$root/usr/lib/sdvigunki/sdvigunki" --version)" = "sdvigunki $version" ] ||
    fail "--version does not print $version"
metainfo="$root/usr/share/metainfo/io.github.sdvigunki.sdvigunki.metainfo.xml"
grep -qF "<release version=\"$version\" date=\"$release_date\"/>" "$metainfo" ||
    fail "the metainfo's release is not $version of $release_date"

# Both manual pages, in the C locale, where Cyrillic cannot be shown: every menu command with
# its key and an English name; in a UTF-8 locale with the menu's own Russian names.
en="$root/usr/share/man/man6/sdvigunki.6.gz"
ru="$root/usr/share/man/ru/man6/sdvigunki.6.gz"
for page in "$en" "$ru"; do
    LANG=C man -l "$page" 2>/dev/null >"$work/page.txt" || fail "man -l $page"
    for command in "New game, F2" "Record table, F5" "Quit, F10" "Choose skin, F4" \
        "Sound off / Sound on, F3" "Make skin" "Clear settings" "Rules, F1" "About"; do
        grep -qE "^ +$command( |\$)" "$work/page.txt" || fail "$page in C has no \"$command\""
    done
    grep -qE "^sdvigunki $version +$release_date +SDVIGUNKI\(6\)$" "$work/page.txt" ||
        fail "$page is not dated $release_date for version $version"
    LANG=C.UTF-8 man --warnings -l "$page" 2>"$work/warnings.txt" >"$work/page.txt" ||
        fail "man -l $page in UTF-8"
    [ ! -s "$work/warnings.txt" ] || fail "$page: $(cat "$work/warnings.txt")"
done
LANG=C man -l "$en" 2>/dev/null | grep -qF '/usr/share/doc/sdvigunki/README.md.gz' ||
    fail "the manual page does not point at the README"
LANG=C.UTF-8 man -l "$en" >"$work/page.txt"
for command in "Новая игра (New game), F2" "Очистить реестр (Clear settings)" \
    "Создать шкуру (Make skin)"; do
    grep -qF "$command" "$work/page.txt" || fail "the English page has no \"$command\""
done
LANG=C.UTF-8 man -l "$ru" >"$work/page.txt"
for command in "Новая игра, F2" "Очистить реестр" "Выключить звук / Включить звук, F3"; do
    grep -qF "$command" "$work/page.txt" || fail "the Russian page has no \"$command\""
done

# The AppStream metadata validates and carries its Russian text.
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" ||
    fail "the metainfo does not validate: $(cat "$work/appstream.log")"
summary=$(sed -n 's|^ *<summary xml:lang="ru">\(.*\)</summary>$|\1|p' "$metainfo")
[ -n "$summary" ] || fail "no Russian summary"
[ "$(grep -c '<p xml:lang="ru">' "$metainfo")" -eq "$(grep -c '<p>' "$metainfo")" ] ||
    fail "not every paragraph of the description is in Russian too"
grep -q '<developer_name>' "$metainfo" || fail "no developer name for AppStream 0.16"
grep -q '<url type="bugtracker">https://' "$metainfo" || fail "no bug tracker"
[ "$(grep -c '<content_attribute id="[a-z-]*">none</content_attribute>' "$metainfo")" -eq 28 ] ||
    fail "the content rating does not answer all 28 questions of OARS 1.1"

# One contact address: the package's maintainer, the newest changelog entry's, the copyright's,
# the metadata's and the About window's.
address=$(dpkg-deb -f "$deb" Maintainer | grep -o '<[^>]*>' | tr -d '<>')
[ -n "$address" ] || fail "the package has no maintainer address"
[[ "$signature" == *"<$address>"* ]] || fail "the changelog is signed $signature"
for file in "$root/usr/share/doc/sdvigunki/copyright" "$metainfo" \
    "$one/src/resources/ProgramInfFM.ui"; do
    others=$(grep -o '[a-z0-9.+-]*@[a-z0-9.-]*\.[a-z]*' "$file" | sort -u)
    [ "$others" = "$address" ] || fail "$file gives $others, the package $address"
done
echo "package: the Russian summary: $summary"
echo "package: two builds gave the same package ($(stat -c %s "$deb") bytes, $(wc -l <"$work/contents") files)"
echo "package: all checks passed"
