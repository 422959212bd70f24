# Installs the Debian packages that building and running need, and with the lists below what
# the other uses add, when any is missing. Sourced by run.sh and test.sh.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libsdl2-dev libx11-dev fonts-dejavu-core
    # the English translation, compiled by lrelease; Qt's own dialogs in Russian
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)
# The scripted session on a virtual display when there is no display.
headless_packages=(xvfb xauth xdotool imagemagick)
test_packages=(
    "${headless_packages[@]}" x11-utils python3
    # setfacl and getfacl: a save keeps the settings file's ACL
    acl
    # the package: built with debhelper, checked by lintian and the desktop and AppStream tools
    appstream desktop-file-utils dpkg-dev debhelper lintian
    # real desktops: a window manager, Wayland, the accessibility bus
    openbox weston qt6-wayland dbus-daemon at-spi2-core python3-pyatspi
)
# The fuzzing of ./test.sh --all.
fuzz_packages=(clang libclang-rt-14-dev)

install_missing_packages() {
    local missing=()
    for package in "${run_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
