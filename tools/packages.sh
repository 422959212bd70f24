# Installs the Debian packages that building, running and testing need, when any is missing.
# Sourced by run.sh and test.sh.
needed_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libsdl2-dev fonts-dejavu-core
    xvfb xauth xdotool imagemagick x11-utils libx11-dev python3
    appstream desktop-file-utils dpkg-dev
)

install_missing_packages() {
    local missing=()
    for package in "${needed_packages[@]}" "$@"; do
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
