# Installs the Debian packages the build and the tests need, and only those
# that are missing, so that a second run costs nothing. Sourced by the other
# scripts.

# libsystemd-dev: sd-bus's header, whose declarations the notification's
# calls take (the library itself is loaded only when a notification is shown).
zarvik_build_packages=(cmake ninja-build g++ pkg-config libicu-dev libsystemd-dev qt6-base-dev qt6-base-private-dev
                       qt6-svg-dev qt6-wayland libwayland-dev libwayland-bin wayland-protocols)
zarvik_test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                      strace e2fsprogs btrfs-progs xfsprogs exfatprogs exfat-fuse bindfs fuse3
                      xvfb xdotool x11-utils openbox imagemagick libx11-dev libxtst-dev
                      xdg-user-dirs xdg-utils file desktop-file-utils libglib2.0-bin dbus git
                      python3-dbus python3-gi at-spi2-core gir1.2-atspi-2.0
                      sway weston grim jq wtype)
# The Windows build, cross-built with mingw-w64 and tested under wine.
# Its icons are drawn from the SVG (rsvg-convert) and put together by ImageMagick;
# its installer is made by NSIS.
zarvik_windows_packages=(g++-mingw-w64-x86-64-posix googletest wine wine64 librsvg2-bin imagemagick nsis)

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
}
