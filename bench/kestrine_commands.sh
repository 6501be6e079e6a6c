#!/usr/bin/env bash
# What Kestrine's raster editing commands cost on the characters of a large font:
# Lumbrel writes the CHR text of the font, and every CHARACTER list of it gets the
# same few commands before its ")". Each variant is compiled once under valgrind's
# callgrind; the instructions beyond those of its baseline, divided by the number of
# commands applied, are the cost of one command on one character of the font.
#
#   measured                    lists appended                     baseline
#   SHIFT                       (SHIFT D 3 D -2) (SAVE)            (SAVE)
#   CLIP                        (CLIP D 10 D 8388607 D 8388607 D 8388607) (SAVE)
#   XREFLECT, YREFLECT,         the command, (SAVE)                (SAVE)
#   XYEXCHANGE, CLEAN
#   ENLARGE                     (ENLARGE D 2 D 2) (SAVE)           (SAVE)
#   REDUCE                      (REDUCE D 2 D 2) (SAVE)            (SAVE)
#   SAVE and SWAP               (SAVE) (SWAP)                      nothing
#   SWAP twice                  (SWAP) (SWAP)                      nothing
#   BIGPIXEL                    (SAVE) (RASTER D 0 D 0 '*') (SWAP) (BIGPIXEL D 1 D 1)
#                                                                  the same without BIGPIXEL
#
# The SAVE at the end empties the raster, so that the packer has the same (nothing) to
# pack in the variant as in its baseline whatever the command made of the character;
# the figure then holds the command and the difference between saving its result and
# saving the character as it was (a SAVE costs about as much as the cells it moves).
# The pairs SAVE-SWAP and SWAP-SWAP give the character back, and BIGPIXEL with the
# single pixel at (0, 0) changes nothing, so those are packed as in their baselines.
# CLIP drops the ten leftmost columns and everything below the baseline (a CLIP that
# drops nothing does no work). A command that runs out of cells on a character is
# counted among the "messages": its figure then holds less work.
#
# Usage: bench/kestrine_commands.sh [BUILD_DIR [FONTS_DIR]]     (from any directory)
#
# BUILD_DIR defaults to build in the source tree (a Release build of kestrine and
# lumbrel), FONTS_DIR to BUILD_DIR/test-fonts (made by tests/fonts/make_fonts.sh). The
# font is cmr10.24000pk, else cmr10.6000pk. Exits 1 when something is missing or a
# compilation fails.
set -euo pipefail
export LC_ALL=C

case "${1:-}" in
    -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${1:-$(dirname "$here")/build}
fonts_dir=${2:-$build_dir/test-fonts}

fail() {
    echo "kestrine_commands: $*" >&2
    exit 1
}

[ -d "$build_dir" ] || fail "no build directory $build_dir"
[ -d "$fonts_dir" ] || fail "no fonts in $fonts_dir (run tests/fonts/make_fonts.sh $fonts_dir)"
build_dir=$(cd "$build_dir" && pwd)
fonts_dir=$(cd "$fonts_dir" && pwd)
kestrine=$build_dir/bin/kestrine
lumbrel=$build_dir/bin/lumbrel
for program in "$kestrine" "$lumbrel"; do
    [ -x "$program" ] || fail "no $program (build the kestrine and lumbrel targets first)"
done
command -v valgrind >/dev/null 2>&1 || fail "valgrind is not installed"
font=
for candidate in cmr10.24000pk cmr10.6000pk; do
    if [ -f "$fonts_dir/$candidate" ]; then
        font=$candidate
        break
    fi
done
[ -n "$font" ] && [ -f "$fonts_dir/cmr10.tfm" ] || fail "no cmr10.24000pk or cmr10.6000pk with cmr10.tfm in $fonts_dir"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrine-commands.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$fonts_dir/$font" "$fonts_dir/cmr10.tfm" .
export TFMFONTS=.
unset TEXMFCNF

"$lumbrel" "$font" cmr10.chr >lumbrel.txt || { cat lumbrel.txt >&2; fail "lumbrel failed on $font"; }
characters=$(grep -c '^(CHARACTER' cmr10.chr)

# variant NAME LISTS: cmr10.chr with LISTS before the ")" of every CHARACTER list, as
# NAME.chr (with its TFM file NAME.tfm).
variant() {
    awk -v lists="$2" '
        /^\(CHARACTER/ { inside = 1 }
        inside && $0 == "   )" { print "   " lists; inside = 0 }
        { print }' cmr10.chr >"$1.chr"
    ln -sf cmr10.tfm "$1.tfm"
}

# compile NAME: compiles NAME.chr under callgrind; the run must succeed.
compile() {
    valgrind --tool=callgrind --callgrind-out-file="$1.callgrind" "$kestrine" "$1.chr" "$1.pk" \
        >"$1.txt" 2>"$1.valgrind" || { cat "$1.txt" >&2; fail "kestrine failed on the variant $1"; }
}

pixel="(RASTER D 0 D 0 '*')"
names=(none saved shift clip xreflect yreflect xyexchange enlarge reduce clean save_swap swap_swap
       with_pixel bigpixel)
lists=("" "(SAVE)" "(SHIFT D 3 D -2) (SAVE)" "(CLIP D 10 D 8388607 D 8388607 D 8388607) (SAVE)"
       "(XREFLECT) (SAVE)" "(YREFLECT) (SAVE)" "(XYEXCHANGE) (SAVE)" "(ENLARGE D 2 D 2) (SAVE)"
       "(REDUCE D 2 D 2) (SAVE)" "(CLEAN) (SAVE)" "(SAVE) (SWAP)" "(SWAP) (SWAP)"
       "(SAVE) $pixel (SWAP)" "(SAVE) $pixel (SWAP) (BIGPIXEL D 1 D 1)")
declare -A ir sorry
for k in "${!names[@]}"; do
    name=${names[$k]}
    variant "$name" "${lists[$k]}"
    compile "$name"
    ir[$name]=$(sed -n 's/^summary: *//p' "$name.callgrind")
    sorry[$name]=$(grep -c '^Sorry' "$name.txt" || true)
done

# row LABEL NAME BASELINE COMMANDS: instructions per command beyond the baseline.
row() {
    awk -v label="$1" -v a="${ir[$2]}" -v b="${ir[$3]}" -v n="$characters" -v c="$4" -v s="${sorry[$2]}" \
        'BEGIN { printf "  %-22s %14.0f %10d\n", label, (a - b) / (n * c), s }'
}

echo "font: $font, $characters characters; CHR file $(stat -c %s cmr10.chr) bytes"
echo "compiling it as written: ${ir[none]} instructions"
printf '  %-22s %14s %10s\n' "command" "instr/command" "messages"
row SHIFT shift saved 1
row CLIP clip saved 1
row XREFLECT xreflect saved 1
row YREFLECT yreflect saved 1
row XYEXCHANGE xyexchange saved 1
row "ENLARGE 2 2" enlarge saved 1
row "REDUCE 2 2" reduce saved 1
row CLEAN clean saved 1
row "SAVE and SWAP (each)" save_swap none 2
row "SWAP twice (each)" swap_swap none 2
row "BIGPIXEL 1 1" bigpixel with_pixel 1
