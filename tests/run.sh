#!/usr/bin/env bash
# The whole test suite, from a fresh Debian machine to a verdict: installs what is
# missing, builds the programs and the tests twice (an optimised build in build/ and
# one with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/), makes the
# test fonts with METAFONT, runs every test in both builds, and runs every fuzz target
# for a minute (tests/fuzz/run.sh, with clang in build-fuzz/). Exits non-zero when any
# step fails. Reads nothing from standard input.
set -euo pipefail
exec </dev/null

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
jobs=${FONT_TOOLS_JOBS:-2}  # the CI machine has 2 cores

step() { echo; echo "=== $*"; }

# Debian packages the build and the tests need (man-db and groff-base to check the
# manual pages; clang and its runtime libraries, libFuzzer among them, for the fuzz
# targets). Nothing is fetched when all of them are installed already.
packages=(cmake make g++ libgtest-dev googletest texlive-binaries texlive-base man-db groff-base
          clang libclang-rt-dev)
source "$repo/tests/support/install_packages.sh"
install_packages run.sh "${packages[@]}"
for tool in cmake g++; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

failed=()

# build DIR CMAKE-OPTIONS...: configure and build the programs and the tests.
build() {
    local dir=$1
    shift
    step "configuring $dir"
    cmake -S "$repo" -B "$repo/$dir" -DFONT_TOOLS_TESTS=ON "$@"
    step "building $dir"
    cmake --build "$repo/$dir" -j "$jobs"
}

# run_tests DIR: every test of the build; a failure is recorded and the run goes on.
run_tests() {
    step "testing $1"
    if ! ctest --test-dir "$repo/$1" --output-on-failure -j "$jobs"; then
        failed+=("$1")
    fi
}

started=$(date +%s)

build build -DCMAKE_BUILD_TYPE=Release
step "making the test fonts"
bash "$repo/tests/fonts/make_fonts.sh" "$repo/build/test-fonts"
run_tests build

# The sanitized build reads the same fonts, through a link.
mkdir -p "$repo/build-asan"
if [ ! -e "$repo/build-asan/test-fonts" ]; then
    ln -s ../build/test-fonts "$repo/build-asan/test-fonts"
fi
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONT_TOOLS_SANITIZE=ON
run_tests build-asan

# Every fuzz target for a short while from its seeds, so that a fault that comes back
# is found; tests/fuzz/run.sh with more seconds is the longer run.
step "fuzzing"
if ! bash "$repo/tests/fuzz/run.sh" "${FONT_TOOLS_FUZZ_SECONDS:-60}"; then
    failed+=(build-fuzz)
fi

echo
echo "=== done in $(( $(date +%s) - started )) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "=== tests failed in: ${failed[*]}"
    exit 1
fi
echo "=== all tests passed"
