#!/usr/bin/env bash
# The manual page of every program formats through man at 80 columns without a
# single warning from groff, and has the NAME line that whatis and apropos index.
# Exits 77 (skipped) when man is not installed.
#
# Usage: man_pages_test.sh MAN_DIR
set -uo pipefail
exec </dev/null

if [ $# -ne 1 ]; then
    echo "usage: $0 MAN_DIR" >&2
    exit 2
fi
man_dir=$1

if ! command -v man >/dev/null 2>&1; then
    echo "man is not installed: the manual pages are not checked"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/man_pages.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
page_failed=0
fail() {
    echo "FAIL $*"
    failed=1
    page_failed=1
}

for program in lumbrel tessaro kestrine morvane; do
    page=$man_dir/$program.1
    page_failed=0
    if [ ! -f "$page" ]; then
        fail "$program: no page $page"
        continue
    fi
    MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/out" 2>"$work/err"
    status=$?
    if [ $status -ne 0 ]; then
        fail "$program: man exits with status $status"
    fi
    if [ -s "$work/err" ]; then
        fail "$program: groff warns:"
        cat "$work/err"
    fi
    title=$(tr '[:lower:]' '[:upper:]' <<<"$program")
    if ! head -n 1 "$work/out" | grep -q "^$title(1) "; then
        fail "$program: the page does not begin with its title $title(1)"
    fi
    # lexgrog reads the NAME section the way mandb does for whatis and apropos.
    if command -v lexgrog >/dev/null 2>&1; then
        if ! lexgrog "$page" | grep -q "\"$program - "; then
            fail "$program: whatis finds no NAME line: $(lexgrog "$page" 2>&1)"
        fi
    fi
    if [ $page_failed -eq 0 ]; then
        echo "ok $program.1"
    fi
done

exit $failed
