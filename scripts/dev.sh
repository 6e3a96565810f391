#!/usr/bin/env bash
# One entry point for setting up, building, testing and running kavrik on Debian.
#
#   scripts/dev.sh deps            install missing Debian packages (apt-get, as root or via sudo)
#   scripts/dev.sh build [TYPE]    configure and build (TYPE: release (default) | asan | arm64)
#   scripts/dev.sh test  [TYPE]    build, then run the test suite through ctest
#   scripts/dev.sh run             build, then decode the bundled demo input and print the bursts
#   scripts/dev.sh fuzz            build the libFuzzer targets with clang
#
# Build trees live in build/<type>. arm64 cross-builds the receive chain and the decoder with
# their tests for 64-bit ARM, which ctest runs under qemu-user.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(build-essential cmake ninja-build pkg-config g++ libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev libsqlite3-dev libminizip-dev zlib1g-dev portaudio19-dev libsamplerate0-dev qt6-base-dev fonts-liberation2 dbus libglib2.0-bin clang libclang-rt-dev sox time
          xvfb xauth imagemagick xdotool)

# scripts/make-release.sh packs setup.zip with zip.
packages+=(zip)
packages+=(clang-format nlohmann-json3-dev libzmq3-dev)
# Wideband I/Q input: SDR devices and the channelizer's FFT.
packages+=(libsoapysdr-dev libfftw3-dev)
# scripts/make-deb.sh and its test: the Debian package, its manual pages and their checkers.
packages+=(dpkg-dev lintian pandoc man-db desktop-file-utils appstream)

# Only for the arm64 cross build.
arm64_packages=(g++-12-aarch64-linux-gnu qemu-user googletest)

deps() {
    local missing=()
    local wanted=("${packages[@]}")
    [ "${1:-}" = arm64 ] && wanted+=("${arm64_packages[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local type="${1:-release}" dir="build/${1:-release}"
    local args=(-G Ninja -S . -B "$dir")
    case "$type" in
        release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
        asan) args+=(-DCMAKE_BUILD_TYPE=Debug -DKAVRIK_SANITIZE=ON -DKAVRIK_BENCH=OFF) ;;
        arm64) args+=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DKAVRIK_CORE_ONLY=ON
                      -DKAVRIK_BENCH=OFF) ;;
        fuzz) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKAVRIK_FUZZ=ON
                     -DKAVRIK_TESTS=OFF -DKAVRIK_BENCH=OFF) ;;
        *) echo "unknown build type: $type" >&2; exit 2 ;;
    esac
    cmake "${args[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

cmd="${1:-build}"
shift || true
case "$cmd" in
    deps) deps ;;
    build) deps "${1:-}"; configure_and_build "${1:-release}" ;;
    test)
        deps "${1:-}"; configure_and_build "${1:-release}"
        # Leaks inside system libraries are not ours to mend; every program a test starts inherits this.
        export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
        ctest --test-dir "build/${1:-release}" --output-on-failure -j "$(nproc)"
        ;;
    run)
        deps; configure_and_build release
        exec "$root/scripts/demo.sh" "$root/build/release"
        ;;
    fuzz) deps; configure_and_build fuzz ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
esac
