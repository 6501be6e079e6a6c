#!/usr/bin/env bash
# Makes real PK fonts for the tests with METAFONT and gftopk from the Computer Modern
# sources of the TeX installation, each beside a copy of its TFM file:
#
#   cmr10, cmbx12, cmex10   300 dpi   mode=cx      mag=1   (Canon CX engine, 300 dpi)
#                           600 dpi   mode=ljfour  mag=1   (HP LaserJet 4, 600 dpi)
#   cmr10                  6000 dpi   mode=ljfour  mag=10
#   cmr10                 24000 dpi   mode=ljfour  mag=40  (its largest character
#                                     packet, the integral sign '045, is about 27000
#                                     bytes; at mag=50 METAFONT overflows)
#
# The files are named cmr10.300pk, cmr10.600pk, ... and cmr10.tfm, cmbx12.tfm,
# cmex10.tfm (the installed TFM files, as kpsewhich finds them). METAFONT runs in a
# scratch directory that is removed afterwards; OUTDIR receives only the fonts and,
# last, the file "ready" that the tests look for.
#
# Usage: make_fonts.sh OUTDIR. Does nothing when OUTDIR/ready exists. Exits 0 with a
# message when the TeX tools are not installed (the tests that need the fonts skip).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
outdir=$1

if [ -e "$outdir/ready" ]; then
    echo "make_fonts: fonts already made in $outdir"
    exit 0
fi

for tool in mf gftopk kpsewhich; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make_fonts: $tool is not installed; no test fonts made (tests needing them will skip)"
        exit 0
    fi
done

started=$(date +%s)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/make-fonts.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/metafont.sh"

# make_font NAME MODE MAG DPI: one run of METAFONT and gftopk in its own directory.
make_font() {
    local name=$1 mode=$2 mag=$3 dpi=$4
    metafont_pk make_fonts "$name" "$mode" "$mag" "$dpi" "$scratch/$name.$dpi" \
        "$scratch/out/$name.${dpi}pk"
    echo "make_fonts: $name.${dpi}pk (mode=$mode, mag=$mag)"
}

mkdir -p "$scratch/out"
for name in cmr10 cmbx12 cmex10; do
    tfm=$(kpsewhich "$name.tfm") || { echo "make_fonts: $name.tfm not found" >&2; exit 1; }
    cp "$tfm" "$scratch/out/$name.tfm"
    make_font "$name" cx 1 300
    make_font "$name" ljfour 1 600
done
make_font cmr10 ljfour 10 6000
make_font cmr10 ljfour 40 24000

mkdir -p "$outdir"
cp "$scratch/out/"* "$outdir/"
echo "made by tests/fonts/make_fonts.sh" >"$outdir/ready"
echo "make_fonts: fonts ready in $outdir ($(( $(date +%s) - started )) s)"
