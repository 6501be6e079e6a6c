#!/usr/bin/env python3
"""Kestrine of the working tree against Kestrine of an earlier revision, on mutated CHR files.

    python3 tests/fuzz/kestrine_differential.py REV [--count N] [--seed S]
                                                [--fonts F,...] [--work DIR]

A change meant to make Kestrine faster must leave what it does exactly as it was: the
PK bytes, the terminal lines and the exit code, on good and on damaged CHR files alike.
This script builds Kestrine twice (Release): from REV (git archive, so the repository is
left as it is) and from the working tree, uncommitted changes included. It has Lumbrel
write the CHR files of real fonts (the test fonts of tests/fonts/make_fonts.sh, made in
build/test-fonts by tests/run.sh, or made here when they are not there), then damages
copies of them in the ways a hand edit or a broken file would and in the ways that reach
the raster merging: digits and characters changed, lines deleted, repeated, split,
swapped, cut short or indented anew, CR before LF (on a stretch of lines too) or CR
alone, new rows in both forms (rows of more than 256 runs and lines longer than the
reader's block among them), further RASTER lists over a character (some over a raster
that all but fills the store), raster commands and SKIPs inserted, coordinates changed. Each file goes through both builds in
directories of their own beside the font's TFM file; any difference is reported and the
file kept in WORK/differences.

Exits 0 when every file gave the same result, 1 when one did not, 2 on bad arguments.
Runs on the machine tests/run.sh sets up (cmake, g++, the TeX tools for the fonts).
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEX = b'0123456789ABCDEFabcdef'
COMMANDS = [b'(SHIFT D 3 D -2)', b'(CLEAN)', b'(SAVE)', b'(COPY D 5 D 5)', b'(XREFLECT)',
            b'(YREFLECT)', b'(ENLARGE D 2 D 1)', b'(REDUCE D 2 D 2)',
            b'(CLIP D 0 D 100 D 50 D 60)', b'(XYEXCHANGE)', b'(RULE D 1 D 1 D 40 D 3)',
            b'(INVERT D 0 D 50 D 30 D 30)', b'(SWAP)', b'(XCOPY D 0 D 0)']


def build_programs(source, build, targets):
    """A Release build of the targets of source in build; the folder of its programs."""
    subprocess.run(['cmake', '-S', source, '-B', build, '-DCMAKE_BUILD_TYPE=Release',
                    '-DFONT_TOOLS_TESTS=OFF'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', build, '-j2', '--target', *targets],
                    check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, 'bin')


def test_fonts(work):
    fonts = os.path.join(REPO, 'build', 'test-fonts')
    if not os.path.exists(os.path.join(fonts, 'ready')):
        fonts = os.path.join(work, 'test-fonts')
        subprocess.run(['bash', os.path.join(REPO, 'tests', 'fonts', 'make_fonts.sh'), fonts],
                       check=True, stdout=subprocess.DEVNULL)
    return fonts


def chr_of_font(lumbrel, fonts, font, work):
    """Lumbrel's CHR text of the font NAME.DPIpk, and its TFM file's path."""
    name = font.split('.')[0]
    place = os.path.join(work, 'chr-' + font)
    os.makedirs(place, exist_ok=True)
    tfm = os.path.join(fonts, name + '.tfm')
    shutil.copy(tfm, place)
    shutil.copy(os.path.join(fonts, font), os.path.join(place, name + '.pk'))
    subprocess.run([lumbrel, name + '.pk', name + '.chr'], cwd=place, check=True,
                   env={'TFMFONTS': '.'}, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    with open(os.path.join(place, name + '.chr'), 'rb') as f:
        return f.read().split(b'\n'), tfm


def random_row(rng, length):
    if rng.random() < 0.5:
        digits = rng.choice([b'0F', b'A5', HEX])
        return b'H' + bytes(rng.choice(digits) for _ in range(length))
    return b"'" + bytes(rng.choice(b' *') for _ in range(length)) + b"'"


def closing_line(lines, i):
    """The character's closing line at or after line i (the lone ")" that Lumbrel writes
    after a character's last list), or the end of the text."""
    while i < len(lines) and lines[i].strip() != b')':
        i += 1
    return i


def mutate(rng, lines, raster_lines):
    """One change to lines, somewhere in or just after a raster list."""
    i = min(rng.choice(raster_lines) + rng.randrange(60), len(lines) - 1)
    line = lines[i]
    kind = rng.randrange(22)
    if kind == 0 and line:
        k = rng.randrange(len(line))
        lines[i] = line[:k] + bytes([rng.choice(HEX)]) + line[k + 1:]
    elif kind == 1 and line:
        k = rng.randrange(len(line))
        lines[i] = line[:k] + bytes([rng.choice(b" )(*'GZ\t\r.-+")]) + line[k + 1:]
    elif kind == 2:
        del lines[i]
    elif kind == 3:
        lines[i:i] = [line] * rng.choice([1, 2, 5, 40, 400])
    elif kind == 4:
        lines[i] = b' ' * rng.randrange(12) + line.lstrip(b' ')
    elif kind == 5:
        lines[i] = b'\t' + line.lstrip(b' ')
    elif kind == 6 and line:
        lines[i] = line[:rng.randrange(len(line))]
    elif kind == 7:
        lines[i] = line + bytes(rng.choice(b'0F ') for _ in range(rng.randrange(1, 5)))
    elif kind == 8:
        lines[i] = line + b'\r'
    elif kind == 9:
        lines.insert(i, b'      ' + random_row(rng, rng.choice([1, 7, 64, 300, 1100, 2100])))
    elif kind == 10:
        # A further raster list over the character, of rows taken from nearby, before the
        # character's closing line (the lone ")" that Lumbrel writes after its last list).
        start = rng.randrange(max(1, i - 40), i + 1)
        rows = [r for r in lines[start:start + rng.randrange(1, 50)]
                if r.strip().startswith((b'H', b"'"))]
        head = b'   (RASTER D %d D %d' % (rng.randrange(-20, 60), rng.randrange(-20, 300))
        k = closing_line(lines, i)
        lines[k:k] = [head] + rows + [b'      )']
    elif kind == 11 and b'(RASTER' in line:
        lines[i] = b'   (RASTER D %d D %d' % (rng.randrange(-3000, 3000),
                                              rng.randrange(-3000, 3000))
    elif kind == 11:
        lines.insert(i, b'      (SKIP D %d)' % rng.randrange(5))
    elif kind == 12:
        lines.insert(i, b'   ' + rng.choice(COMMANDS))
    elif kind == 13 and i + 1 < len(lines):
        lines[i], lines[i + 1] = lines[i + 1], lines[i]
    elif kind == 14 and rng.random() < 0.3:
        # Letters in lower case: an h for the H of a row, hexadecimal digits a to f.
        lines[i] = line.lower()
    elif kind == 14:
        lines[i] = line.replace(b'H', b'H0', 1)
    elif kind == 15:
        lines[i] = line.replace(b'H', b'', 1)
    elif kind == 16 and len(line) > 2:
        k = rng.randrange(1, len(line))
        lines[i:i + 1] = [line[:k], line[k:]]
    elif kind >= 20:
        # A change where a line meets the end of a block of the text reader (1024 bytes):
        # such a line is read across two blocks.
        at = sum(len(l) + 1 for l in lines[:i])
        boundary = (at // 1024 + 1) * 1024
        j = i
        while j < len(lines) and at + len(lines[j]) + 1 <= boundary:
            at += len(lines[j]) + 1
            j += 1
        if j == len(lines):
            return
        line = lines[j]
        k = boundary - at  # the line's first byte in the next block
        choice = rng.randrange(6)
        if choice == 0 and line:
            m = min(max(k + rng.randrange(-2, 2), 0), len(line) - 1)
            lines[j] = line[:m] + bytes([rng.choice(HEX + b" )(*'GZ\t.")]) + line[m + 1:]
        elif choice == 1:
            lines[j] = line[:max(k + rng.randrange(-1, 3), 0)]
        elif choice == 2:
            lines[j] = line[:k] + rng.choice([b'\r', b'\r\n', b'\n', b'\x1a'])
        elif choice == 3:
            # Longer than the lines before it: by a few characters, or by more than the
            # first look at its bytes in the next block takes in.
            n = rng.randrange(1, 4) if rng.random() < 0.5 else rng.randrange(12, 90)
            chars = b'0F ' if n < 4 or rng.random() < 0.3 else b'0F'
            lines[j] = line + bytes(rng.choice(chars) for _ in range(n))
        elif choice == 4:
            lines[j] = b' ' * rng.randrange(13) + line.lstrip(b' ')
        else:
            lines[j:j] = [b'      ' + random_row(rng, rng.choice([30, 70, 1000]))]
    elif kind == 17:
        lines.insert(i, b'      ' + random_row(rng, rng.randrange(1, 40)))
    elif kind == 18 and rng.random() < 0.5:
        # A stretch of lines with other line ends: a carriage return and a line feed, or a
        # carriage return alone (the lines joined into one with carriage returns), so that
        # equal row lines one after the other end the same other way.
        n = rng.randrange(2, 60)
        if rng.random() < 0.5:
            lines[i:i + n] = [l + b'\r' for l in lines[i:i + n]]
        else:
            lines[i:i + n] = [b'\r'.join(lines[i:i + n])]
    elif kind == 19 and rng.random() < 0.5:
        # The store all but full, before the character's closing line: rows taking turns,
        # each a row group of its own, then a further list over them, which finds little
        # room to copy the old raster's groups in.
        k = closing_line(lines, i)
        n = rng.randrange(21700, 21850)
        head = b'   (RASTER D 0 D %d' % rng.randrange(-20, 40)
        further = b'   (RASTER D %d D %d' % (rng.randrange(-5, 10), rng.randrange(-n - 40, 40))
        if rng.random() < 0.5:
            # Hexadecimal rows of one black run each, on lines long enough that some run on
            # into the next block of the text reader: the room runs out at one of them.
            width = rng.randrange(40, 200)
            rows = []
            for _ in range(600):
                a = rng.randrange(width)
                b = rng.randrange(a, width + 1)
                rows.append(b'      H' + b'0' * a + b'F' * (b - a) + b'0' * (width - b))
        else:
            rows = [b"      '**'", b'      (SKIP D 2)', b"      ' *'"]
        lines[k:k] = ([head] + [b"      '*'", b"      ' *'"] * (n // 2) +
                      [b'      )', further] + rows + [b'      )'])
    else:
        lines.insert(i, b"      ''")


def run_kestrine(kestrine, place, name, text):
    """Exit code, standard output, standard error and the PK bytes (None: no file)."""
    with open(os.path.join(place, name + '.chr'), 'wb') as f:
        f.write(text)
    pk = os.path.join(place, name + '.pk')
    if os.path.exists(pk):
        os.remove(pk)
    done = subprocess.run([kestrine, name + '.chr', name + '.pk'], cwd=place,
                          env={'TFMFONTS': '.'}, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300)
    written = None
    if os.path.exists(pk):
        with open(pk, 'rb') as f:
            written = f.read()
    return done.returncode, done.stdout, done.stderr, written


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('rev', help='the revision to compare with, e.g. HEAD or main~3')
    parser.add_argument('--count', type=int, default=2000, help='mutated files (default 2000)')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--fonts', default='cmr10.600pk,cmex10.600pk,cmr10.6000pk',
                        help='test fonts to start from (default cmr10.600pk,cmex10.600pk,'
                             'cmr10.6000pk)')
    parser.add_argument('--work', help='a directory to keep (default: a temporary one)')
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix='kestrine-differential.')
    os.makedirs(work, exist_ok=True)
    base_source = os.path.join(work, 'base-source')
    shutil.rmtree(base_source, ignore_errors=True)
    os.makedirs(base_source)
    archive = subprocess.run(['git', '-C', REPO, 'archive', args.rev], check=True,
                             capture_output=True).stdout
    subprocess.run(['tar', '-x', '-C', base_source], input=archive, check=True)
    print('building', args.rev, 'and the working tree in', work, flush=True)
    base_bin = build_programs(base_source, os.path.join(work, 'build-base'), ['kestrine'])
    new_bin = build_programs(REPO, os.path.join(work, 'build-new'), ['kestrine', 'lumbrel'])
    fonts = test_fonts(work)

    rng = random.Random(args.seed)
    sources = []
    for font in args.fonts.split(','):
        lines, tfm = chr_of_font(os.path.join(new_bin, 'lumbrel'), fonts, font, work)
        raster_lines = [i for i, line in enumerate(lines) if b'(RASTER' in line]
        sources.append((font.split('.')[0], lines, raster_lines, tfm))
    places = {}
    for side in ('base', 'new'):
        places[side] = os.path.join(work, 'run-' + side)
        os.makedirs(places[side], exist_ok=True)
        for _, _, _, tfm in sources:
            shutil.copy(tfm, places[side])
    differences = os.path.join(work, 'differences')
    os.makedirs(differences, exist_ok=True)

    different = 0
    messages = {}
    for n in range(args.count):
        name, lines, raster_lines, _ = sources[n % len(sources)]
        changed = list(lines)
        for _ in range(rng.choice([1, 1, 2, 3, 6])):
            mutate(rng, changed, raster_lines)
        text = b'\n'.join(changed)
        results = []
        for side, bin_dir in (('base', base_bin), ('new', new_bin)):
            results.append(run_kestrine(os.path.join(bin_dir, 'kestrine'), places[side], name, text))
        for line in (results[1][1] + results[1][2]).split(b'\n'):
            if line and not line.startswith((b"'", b' ', b'\t')):
                shape = re.sub(rb'[0-9]+', b'#', line)
                messages[shape] = messages.get(shape, 0) + 1
        if results[0] != results[1]:
            different += 1
            kept = os.path.join(differences, '%s-%d-%d.chr' % (name, args.seed, n))
            with open(kept, 'wb') as f:
                f.write(text)
            what = [part for part, a, b in zip(('exit code', 'standard output',
                                                'standard error', 'PK file'),
                                               results[0], results[1]) if a != b]
            print('different (%s): %s' % (', '.join(what), kept), flush=True)
        if (n + 1) % 500 == 0:
            print('%d files, %d different' % (n + 1, different), flush=True)

    print('the lines Kestrine printed, by how often (numbers as #):')
    for shape, times in sorted(messages.items(), key=lambda item: -item[1])[:25]:
        print('%8d  %s' % (times, shape.decode('latin-1')))
    print('%d files, %d different; work in %s' % (args.count, different, work))
    return 1 if different else 0


if __name__ == '__main__':
    sys.exit(main())
