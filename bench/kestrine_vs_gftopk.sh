#!/usr/bin/env bash
# Kestrine compiling the CHR text of a large font beside gftopk packing the same font
# from its GF file; both write the same PK font. Prints the instructions each executes
# (valgrind's callgrind: a count that a busy machine does not disturb) with their
# ratio, and the median wall time of each with theirs. Run from the repository root:
#
#   bench/kestrine_vs_gftopk.sh [BUILD_DIR [FONTS_DIR]]
#
# BUILD_DIR defaults to build, FONTS_DIR to BUILD_DIR/test-fonts (made by
# tests/fonts/make_fonts.sh). The font is cmr10.24000pk, else cmr10.6000pk: Lumbrel
# writes its CHR file, pktogf its GF file. Each timing is one batch of REPEAT runs;
# the median of BATCHES batches is reported per run. REPEAT and BATCHES may be set in
# the environment.
set -euo pipefail

build_dir=${1:-build}
fonts_dir=${2:-$build_dir/test-fonts}
repeat=${REPEAT:-5}
batches=${BATCHES:-5}

fail() {
    echo "kestrine_vs_gftopk: $*" >&2
    exit 1
}

[ -d "$build_dir" ] || fail "no build directory $build_dir"
[ -d "$fonts_dir" ] || fail "no fonts in $fonts_dir (run tests/fonts/make_fonts.sh $fonts_dir)"
# Absolute paths: the runs happen in a scratch directory.
build_dir=$(cd "$build_dir" && pwd)
fonts_dir=$(cd "$fonts_dir" && pwd)
kestrine=$build_dir/bin/kestrine
lumbrel=$build_dir/bin/lumbrel
for program in "$kestrine" "$lumbrel"; do
    [ -x "$program" ] || fail "no $program (build the kestrine and lumbrel targets first)"
done
for tool in gftopk pktogf valgrind; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
font=
for candidate in cmr10.24000pk cmr10.6000pk; do
    if [ -f "$fonts_dir/$candidate" ]; then
        font=$candidate
        break
    fi
done
[ -n "$font" ] && [ -f "$fonts_dir/cmr10.tfm" ] || fail "no cmr10.24000pk or cmr10.6000pk with cmr10.tfm in $fonts_dir"
gf=${font%pk}gf

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrine-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$fonts_dir/$font" "$fonts_dir/cmr10.tfm" .
export TFMFONTS=.
unset TEXMFCNF

# The inputs of both: the CHR file from Lumbrel, the GF file from pktogf.
"$lumbrel" "$font" cmr10.chr >lumbrel.txt || { cat lumbrel.txt >&2; fail "lumbrel failed on $font"; }
pktogf "$font" "$gf" >/dev/null 2>&1 || fail "pktogf failed on $font"

# One checked run of each: both must succeed and write a PK file of the same size.
"$kestrine" cmr10.chr kestrine.pk >kestrine.txt || { cat kestrine.txt >&2; fail "kestrine failed"; }
gftopk "$gf" gftopk.pk >/dev/null 2>&1 || fail "gftopk failed"
[ "$(stat -c %s kestrine.pk)" = "$(stat -c %s gftopk.pk)" ] ||
    fail "the PK files differ in size: kestrine $(stat -c %s kestrine.pk), gftopk $(stat -c %s gftopk.pk)"
ln -s /dev/null null.pk

# instructions COMMAND...: the instructions one run executes.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected/ { print $NF }'
}

now_ns() { date +%s%N; }

# median of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_batches COMMAND...: the median time of one run, in microseconds
time_batches() {
    local b k start end
    for ((b = 0; b < batches; ++b)); do
        start=$(now_ns)
        for ((k = 0; k < repeat; ++k)); do
            "$@" >/dev/null 2>&1
        done
        end=$(now_ns)
        echo $(((end - start) / repeat / 1000))
    done | median
}

i_kestrine=$(instructions "$kestrine" cmr10.chr null.pk)
i_gftopk=$(instructions gftopk "$gf" null.pk)
t_kestrine=$(time_batches "$kestrine" cmr10.chr null.pk)
t_gftopk=$(time_batches gftopk "$gf" null.pk)

echo "font: $font; CHR file $(stat -c %s cmr10.chr) bytes, GF file $(stat -c %s "$gf") bytes," \
     "PK file $(stat -c %s kestrine.pk) bytes"
printf '%-10s %16s %12s\n' "" instructions "time us"
printf '%-10s %16s %12s\n' kestrine "$i_kestrine" "$t_kestrine"
printf '%-10s %16s %12s\n' gftopk "$i_gftopk" "$t_gftopk"
awk -v a="$i_kestrine" -v b="$i_gftopk" -v c="$t_kestrine" -v d="$t_gftopk" \
    'BEGIN { printf "ratio kestrine/gftopk: instructions %.2f, time %.2f\n", a / b, c / d }'
