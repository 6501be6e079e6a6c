#!/usr/bin/env bash
# Runs the toolset on the sample font halvern10 that the repository carries, in a
# scratch directory, and shows what each program prints. Only the programs that have
# been built take part:
#
#   lumbrel  halvern10.pk  -> halvern10.chr   (the CHR file is shown as well)
#   kestrine halvern10.chr -> kestrine.pk     (compared with the sample font)
#   tessaro  halvern10.pk  -> halvern10.pxl
#   morvane  halvern10.pxl -> morvane.pk
#
# Usage: sample/run_sample.sh [BUILD_DIR]    (default: build, beside this directory)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}
bin=$(cd "$build" 2>/dev/null && pwd)/bin
if [ ! -d "$bin" ]; then
    echo "run_sample: no build in $build; build the programs first (cmake -S . -B build && cmake --build build)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/halvern10.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/halvern10.pk" "$here/halvern10.tfm" "$work/"

ran=0
# run PROGRAM ARGS...: runs a built program in the scratch directory, standard input
# from this script's.
run() {
    local program=$1
    shift
    echo
    echo "\$ $program $*"
    (cd "$work" && "$bin/$program" "$@")
    echo "(exit code $?)"
    ran=$((ran + 1))
}

if [ -x "$bin/lumbrel" ]; then
    run lumbrel halvern10.pk halvern10.chr </dev/null
    if [ -f "$work/halvern10.chr" ]; then
        echo
        echo "--- halvern10.chr"
        cat "$work/halvern10.chr"
    fi
fi
if [ -x "$bin/kestrine" ] && [ -f "$work/halvern10.chr" ]; then
    run kestrine halvern10.chr kestrine.pk </dev/null
    if cmp -s "$work/kestrine.pk" "$work/halvern10.pk"; then
        echo "kestrine.pk has the same bytes as halvern10.pk"
    else
        echo "kestrine.pk differs from halvern10.pk"
    fi
fi
if [ -x "$bin/tessaro" ]; then
    run tessaro halvern10.pk halvern10.pxl </dev/null
fi
if [ -x "$bin/morvane" ] && [ -f "$work/halvern10.pxl" ]; then
    run morvane halvern10.pxl morvane.pk </dev/null
fi

if [ "$ran" -eq 0 ]; then
    echo "run_sample: none of the programs is built in $bin" >&2
    exit 1
fi
