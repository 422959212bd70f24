# Installs the Debian packages that building and running need, and with test_packages what
# testing adds, when any is missing. Sourced by run.sh and test.sh.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libsdl2-dev libx11-dev fonts-dejavu-core
    # Qt's own dialogs in Russian
    qt6-translations-l10n
    # the scripted session on a virtual display when there is no display
    xvfb xauth xdotool imagemagick
)
test_packages=(
    x11-utils python3
    # setfacl and getfacl: a save keeps the settings file's ACL
    acl
    appstream desktop-file-utils dpkg-dev lintian
    # the fuzzing of ./test.sh --all
    clang libclang-rt-14-dev
    # real desktops: a window manager, Wayland, the accessibility bus
    openbox weston qt6-wayland dbus-daemon at-spi2-core python3-pyatspi
)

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
