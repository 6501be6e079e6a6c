# Sourced by tests/fonts/make_fonts.sh and bench/make_bench_fonts.sh: making one real
# PK font from its Computer Modern source with METAFONT and gftopk.

# A TFM file without its length and its optional header words (family, face, coding
# scheme): the sizes of the tables, checksum, design size and all the tables.
tfm_metrics() {
    local lh
    lh=$(od -An -tu1 -j2 -N2 "$1" | awk '{ print $1 * 256 + $2 }')
    head -c 24 "$1" | tail -c 20
    head -c 32 "$1" | tail -c 8
    tail -c +$((4 * (6 + lh) + 1)) "$1"
}

# metafont_pk LABEL NAME MODE MAG DPI WORKDIR PKFILE: runs METAFONT on NAME.mf in
# WORKDIR (made when missing) and gftopk on the GF file it writes, into PKFILE. The PK
# file must agree with the installed NAME.tfm that the programs will check it against:
# the installed file carries more header words than METAFONT writes, the rest must be
# the same. Messages begin with LABEL; returns 1 when anything fails.
metafont_pk() {
    local label=$1 name=$2 mode=$3 mag=$4 dpi=$5 work=$6 pk=$7 tfm
    mkdir -p "$work"
    kpsewhich "$name.mf" >/dev/null || { echo "$label: $name.mf not found" >&2; return 1; }
    tfm=$(kpsewhich "$name.tfm") || { echo "$label: $name.tfm not found" >&2; return 1; }
    if ! (cd "$work" && mf -interaction=batchmode "\\mode=$mode; mag=$mag; input $name" \
              </dev/null >/dev/null 2>&1); then
        echo "$label: METAFONT failed on $name (mode=$mode, mag=$mag); its log:" >&2
        cat "$work/$name.log" >&2 || true
        return 1
    fi
    if [ ! -f "$work/$name.${dpi}gf" ]; then
        echo "$label: METAFONT wrote no $name.${dpi}gf for mode=$mode, mag=$mag" >&2
        ls "$work" >&2
        return 1
    fi
    gftopk "$work/$name.${dpi}gf" "$pk" >/dev/null
    if ! cmp -s <(tfm_metrics "$work/$name.tfm") <(tfm_metrics "$tfm"); then
        echo "$label: METAFONT's $name.tfm has other metrics than the installed $tfm" >&2
        return 1
    fi
}
