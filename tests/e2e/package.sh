#!/usr/bin/env bash
# The Debian package as a packager gets it: dpkg-buildpackage in two clean copies of the source
# ($1), in two folders, with other file times, another umask and time zone, gives the same
# packages byte for byte (the program's and its -dbgsym), their files stamped with the
# changelog's date and no folder of the build left in the program; lintian finds nothing in
# them nor in the source package, and cpack makes a package of the same files from the same
# build. Then what the package tells its player and packager: the player's guide in both
# languages in the documentation folder, both manual pages readable in the C locale with every
# menu command's key and name and naming the guide, the AppStream metadata with its Russian text
# and its releases, the scalable icon, one version, newer than every earlier release, and one
# contact address throughout. Nothing is installed.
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
# build_package FOLDER [umask]: builds the copy in FOLDER/src with dpkg-buildpackage, without the
# tests and under the umask given; the packages land in FOLDER.
build_package() {
    (
        umask "${2:-022}"
        cd "$1/src" && DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -us -uc -b
    ) >"$1/build.log" 2>&1 || { tail -30 "$1/build.log"; fail "the build in $1 failed"; }
}

one="$work/one"
two="$work/second/folder"
copy_source "$one/src"
copy_source "$two/src"
# The second checkout was made at another time.
find "$two/src" -exec touch -h -d '2001-02-03 04:05:06' {} +
build_package "$one"
TZ=Asia/Yekaterinburg build_package "$two" 002

deb=$(ls "$one"/sdvigunki_*.deb)
for package in "$deb" "$one"/sdvigunki-dbgsym_*.deb; do
    other="$two/$(basename "$package")"
    [ -f "$other" ] || fail "the second build made no $(basename "$package")"
    if ! cmp "$package" "$other"; then
        dpkg-deb -R "$package" "$work/unpacked-one"
        dpkg-deb -R "$other" "$work/unpacked-two"
        diff -r "$work/unpacked-one" "$work/unpacked-two" || true
        diff <(dpkg-deb -c "$package") <(dpkg-deb -c "$other") || true
        fail "two builds gave different packages $(basename "$package")"
    fi
done
dbgsym=$(ls "$one"/sdvigunki-dbgsym_*.deb)
[ -n "$(dpkg-deb -c "$dbgsym" | grep '/usr/lib/debug/\.build-id/.*\.debug$')" ] ||
    fail "the -dbgsym package holds no debugging information"

# The source package of a clean copy, and the binary packages: lintian finds nothing to say.
copy_source "$work/source/sdvigunki"
(cd "$work/source" && dpkg-source -b sdvigunki) >"$work/source.log" 2>&1 ||
    fail "dpkg-source failed: $(cat "$work/source.log")"
lintian -I --pedantic "$work"/source/sdvigunki_*.dsc "$one"/sdvigunki_*.changes \
    >"$work/lintian.log" 2>&1 || fail "lintian failed: $(cat "$work/lintian.log")"
! grep -E '^[EWIP]: ' "$work/lintian.log" || fail "lintian finds something to say"

# cpack, from the same build, makes a package of the same files, links and modes, and tells
# the same of itself.
(cd "$one/src/build-deb" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -20 "$work/cpack.log")"
cpack_deb=$(ls "$work"/cpack/sdvigunki_*.deb)
files() { dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $2, $6, $7, $8 }' | sort; }
diff <(files "$deb") <(files "$cpack_deb") || fail "cpack's package holds other files"
for field in Package Version Section Recommends Description Homepage Maintainer; do
    [ "$(dpkg-deb -f "$deb" $field)" = "$(dpkg-deb -f "$cpack_deb" $field)" ] ||
        fail "cpack's package gives another $field"
done

# Every file of the package carries the date of the changelog's newest entry.
signature=$(grep -m1 '^ -- ' "$one/src/debian/changelog")
epoch=$(date -d "${signature##*>  }" +%s)
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
dpkg-deb -c "$deb" >"$work/contents"
! TZ=UTC0 dpkg-deb -c "$deb" | grep -v " $stamp " || fail "files not stamped $stamp"
! dpkg-deb --ctrl-tarfile "$deb" | TZ=UTC0 tar -tv | grep -v " $stamp " ||
    fail "control files not stamped $stamp"
! TZ=UTC0 ar tv "$deb" | grep -v "$(TZ=UTC0 date -d "@$epoch" '+%b %e %H:%M %Y')" ||
    fail "package members not stamped $stamp"

# The program names neither the source nor the build folder, in the packages nor as built.
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$work/dbgsym"
for binary in "$root/usr/lib/sdvigunki/sdvigunki" "$one/src/build-deb/sdvigunki" \
    "$work"/dbgsym/usr/lib/debug/.build-id/*/*.debug; do
    ! strings -a "$binary" | grep -F "$work" || fail "$binary names a folder of the build"
done

# The player's guide in both languages, compressed as Debian does, in place of the developers'
# README.
for language in en ru; do
    guide=usr/share/doc/sdvigunki/guide.$language.md.gz
    grep -q " \./$guide\$" "$work/contents" || fail "the package has no /$guide"
    zcat "$root/$guide" | cmp -s - "$one/src/docs/guide.$language.md" ||
        fail "the packaged /$guide is not the source's"
done
! grep -q 'README' "$work/contents" || fail "the package still holds a README"

# One version: the project's, wherever the package shows it, and newer than every release
# before it, so that an archive offers it to whoever has an older one.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$one/src/build-deb/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build"
release_date=$(date -u -d "@$epoch" +%F)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version"
[ "$(env -u DISPLAY "$root/usr/lib/sdvigunki/sdvigunki" --version)" = "sdvigunki $version" ] ||
    fail "--version does not print $version"
dpkg-parsechangelog -l "$one/src/debian/changelog" --all -S Version | tail -n +2 |
    while read -r earlier; do
        dpkg --compare-versions "$version" gt "$earlier" ||
            fail "version $version is not newer than the earlier release $earlier"
    done
metainfo="$root/usr/share/metainfo/io.github.sdvigunki.sdvigunki.metainfo.xml"
grep -qF "<release version=\"$version\" date=\"$release_date\">" "$metainfo" ||
    fail "the metainfo's newest release is not $version of $release_date"
# Each release of the changelog is listed, with a description of what it brought.
python3 - "$metainfo" "$one/src/debian/changelog" <<'PYTHON' || fail "the metainfo's releases"
import re, sys, xml.etree.ElementTree as tree
releases = tree.parse(sys.argv[1]).getroot().findall("releases/release")
listed = [r.get("version") for r in releases]
logged = re.findall(r"^sdvigunki \(([^)]+)\)", open(sys.argv[2]).read(), re.M)
if listed != logged:
    sys.exit(f"the metainfo lists {listed}, the changelog {logged}")
for r in releases:
    if r.find("description/p") is None and r.find("description/ul") is None:
        sys.exit(f"release {r.get('version')} has no description")
PYTHON

# The scalable icon: an SVG drawing of the icon's size.
svg="$root/usr/share/icons/hicolor/scalable/apps/sdvigunki.svg"
python3 - "$svg" <<'PYTHON' || fail "the scalable icon"
import sys, xml.etree.ElementTree as tree
svg = tree.parse(sys.argv[1]).getroot()
if svg.tag != "{http://www.w3.org/2000/svg}svg" or svg.get("viewBox") != "0 0 256 256":
    sys.exit(f"not an SVG drawing of 256 x 256: {svg.tag} {svg.get('viewBox')}")
if not svg.findall(".//{http://www.w3.org/2000/svg}path"):
    sys.exit("the icon draws nothing")
PYTHON

# Both manual pages, in the C locale, where Cyrillic cannot be shown: every menu command with
# its key and an English name; in a UTF-8 locale with the menu's own Russian names.
en="$root/usr/share/man/man6/sdvigunki.6.gz"
ru="$root/usr/share/man/ru/man6/sdvigunki.6.gz"
for page in "$en" "$ru"; do
    LANG=C man -l "$page" 2>/dev/null >"$work/page.txt" || fail "man -l $page"
    for command in "New game, F2" "Hint, F6" "Solve, F7" "High scores, F5" "Quit, F10" \
        "Choose skin, F4" "Turn sound off / Turn sound on, F3" "Create skin" "Clear settings" \
        "Rules, F1" "About"; do
        grep -qE "^ +$command( |\$)" "$work/page.txt" || fail "$page in C has no \"$command\""
    done
    grep -qE "^sdvigunki $version +$release_date +SDVIGUNKI\(6\)$" "$work/page.txt" ||
        fail "$page is not dated $release_date for version $version"
    LANG=C.UTF-8 man --warnings -l "$page" 2>"$work/warnings.txt" >"$work/page.txt" ||
        fail "man -l $page in UTF-8"
    [ ! -s "$work/warnings.txt" ] || fail "$page: $(cat "$work/warnings.txt")"
done
# Each page names the guide in both languages, its own first; and tells the exit status and the
# environment.
for page in "$en:en:ru" "$ru:ru:en"; do
    IFS=: read -r file first second <<<"$page"
    LANG=C man -l "$file" 2>/dev/null | tr -s ' \n' ' ' >"$work/page.txt"
    grep -qF "/usr/share/doc/sdvigunki/guide.$first.md.gz" "$work/page.txt" &&
        grep -qF "guide.$second.md.gz" "$work/page.txt" ||
        fail "$file does not name the guide in both languages"
    for variable in XDG_CONFIG_HOME XDG_DATA_HOME LANGUAGE QT_SCALE_FACTOR SDL_AUDIODRIVER; do
        grep -qF "$variable" "$work/page.txt" || fail "$file does not tell of $variable"
    done
done
LANG=C man -l "$en" 2>/dev/null >"$work/page.txt"
for heading in "EXIT STATUS" ENVIRONMENT; do
    grep -qx "$heading" "$work/page.txt" || fail "the English page has no $heading"
done
# Status 1 also without a display and when the start folder cannot be made.
sed -n '/^EXIT STATUS$/,/^SEE ALSO$/p' "$work/page.txt" | tr -s ' \n' ' ' >"$work/status.txt"
grep -qF 'no display' "$work/status.txt" && grep -qF 'could not be made' "$work/status.txt" ||
    fail "the exit status leaves out a reason for 1: $(cat "$work/status.txt")"
LANG=C.UTF-8 man -l "$en" >"$work/page.txt"
for command in "New game (Новая игра), F2" "Clear settings (Очистить реестр)" \
    "Create skin (Создать шкуру)"; do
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
