# Builds the program for use (Release, without tests or benchmarks) in
# build-release/, showing the build's progress on standard error. Sourced by
# scripts/run and scripts/install after scripts/packages.sh; leaves the
# current folder as it was, so that the user's relative paths keep working.

zarvik_release_dir="$zarvik_repo/build-release"

build_release() {
    if [ ! -x "$zarvik_release_dir/zarvik" ]; then
        echo "Building zarvik in $zarvik_release_dir (the first time takes a minute or two)..." >&2
    fi
    # Every option spelled out, so that an old cache cannot change what is built.
    cmake -S "$zarvik_repo" -B "$zarvik_release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZARVIK_WINDOW=ON -DZARVIK_SANITIZE=OFF -DZARVIK_BENCH=OFF >/dev/null &&
        cmake --build "$zarvik_release_dir" >&2
}
