#!/usr/bin/env bash
# Makes the PK fonts the benchmarks run on, with METAFONT and gftopk from the Computer
# Modern sources of the TeX installation, each beside a copy of its installed TFM file,
# the same way tests/fonts/make_fonts.sh makes the test fonts:
#
#   NAME.300    mode=cx      mag=1          (Canon CX engine, 300 dpi)
#   NAME.DPI    mode=ljfour  mag=DPI/600    (HP LaserJet 4 at 600 dpi, magnified)
#
# Usage: make_bench_fonts.sh OUTDIR FONT...   e.g.  make_bench_fonts.sh fonts cmr10.2400
#
# FONT.DPI becomes OUTDIR/FONT.DPIpk (with OUTDIR/FONT.tfm). A font already in OUTDIR is
# kept, so OUTDIR is a cache: each font is made once. METAFONT runs in a scratch
# directory that is removed afterwards. Exits 1 when a tool is missing or a font cannot
# be made.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 OUTDIR FONT.DPI..." >&2
    exit 2
fi
outdir=$1
shift

for tool in mf gftopk kpsewhich; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make_bench_fonts: $tool is not installed (Debian: texlive-binaries, texlive-base)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-fonts.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$outdir"

source "$(dirname "${BASH_SOURCE[0]}")/../tests/fonts/metafont.sh"

# make_font NAME DPI: one run of METAFONT and gftopk in its own directory; the PK file
# and the installed TFM file go to OUTDIR.
make_font() {
    local name=$1 dpi=$2 mode mag
    if [ "$dpi" -eq 300 ]; then
        mode=cx mag=1
    elif [ $((dpi % 600)) -eq 0 ]; then
        mode=ljfour mag=$((dpi / 600))
    else
        echo "make_bench_fonts: $name.$dpi: the resolution must be 300 or a multiple of 600" >&2
        return 1
    fi
    local work="$scratch/$name.$dpi"
    metafont_pk make_bench_fonts "$name" "$mode" "$mag" "$dpi" "$work" "$work/$name.${dpi}pk" ||
        return 1
    # The PK file arrives last and whole, so that a broken run leaves no font behind.
    cp "$(kpsewhich "$name.tfm")" "$outdir/$name.tfm"
    cp "$work/$name.${dpi}pk" "$outdir/$name.${dpi}pk.part"
    mv "$outdir/$name.${dpi}pk.part" "$outdir/$name.${dpi}pk"
    echo "make_bench_fonts: $outdir/$name.${dpi}pk (mode=$mode, mag=$mag)"
}

for font in "$@"; do
    name=${font%.*}
    dpi=${font##*.}
    if [ "$name" = "$font" ] || ! [[ "$dpi" =~ ^[0-9]+$ ]]; then
        echo "make_bench_fonts: $font is not NAME.DPI" >&2
        exit 2
    fi
    [ -f "$outdir/$name.${dpi}pk" ] && [ -f "$outdir/$name.tfm" ] && continue
    make_font "$name" "$dpi"
done
