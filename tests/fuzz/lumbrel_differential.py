#!/usr/bin/env python3
"""Two Lumbrel programs against each other on damaged PK files.

    python3 tests/fuzz/lumbrel_differential.py OLD NEW [--count N] [--seed S]
                                               [--fonts DIR] [--work DIR] [--jobs J]

A change meant to make Lumbrel faster must leave what it does exactly as it was: the
CHR bytes (also what a run that stops half-way leaves in the file), the terminal lines
and the exit code, on good and on damaged PK files alike. OLD and NEW are two Lumbrel
binaries (say one built from main and one from the working tree). The script takes the
PK files of DIR (with their TFM files beside them), damages copies of them in the ways
a broken file would and in the ways that reach a raster: bytes changed, put in, taken
out, runs of bytes changed inside a character's raster, the file cut short, a flag
byte's form or dyn_f changed, a character's width or height changed. Each file goes
through both programs in directories of their own beside the font's TFM file; any
difference is reported and the file kept in WORK/differences.

Exits 0 when every file gave the same result, 1 when one did not, 2 on bad arguments.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile


def mutate(data, rng):
    b = bytearray(data)
    kind = rng.randrange(9)
    n = len(b)
    if kind == 0:  # a few bytes changed anywhere
        for _ in range(rng.randint(1, 4)):
            b[rng.randrange(n)] = rng.randrange(256)
    elif kind == 1:  # bytes put in
        p = rng.randrange(n)
        b[p:p] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 3)))
    elif kind == 2:  # bytes taken out
        p = rng.randrange(n)
        del b[p:p + rng.randint(1, 3)]
    elif kind == 3:  # cut short
        del b[rng.randrange(n):]
    elif kind == 4:  # one bit flipped
        p = rng.randrange(n)
        b[p] ^= 1 << rng.randrange(8)
    elif kind == 5:  # a run of bytes in the middle changed (mostly raster)
        p = rng.randrange(n // 4, n)
        for k in range(rng.randint(1, 16)):
            if p + k < len(b):
                b[p + k] = rng.randrange(256)
    elif kind == 6:  # nybbles 14/15 (repeat counts) or 0 (large numbers) put in
        for _ in range(rng.randint(1, 3)):
            p = rng.randrange(n // 8, n)
            b[p] = rng.choice([0xE1, 0xF0, 0xFF, 0xEE, 0x0F, 0x00, 0xE0, 0x1F])
    else:  # a header byte after a flag byte changed: form, dyn_f, sizes
        flags = [i for i in range(len(b)) if b[i] < 240 and i > 20]
        p = rng.choice(flags[:2000]) if flags else rng.randrange(n)
        q = min(len(b) - 1, p + rng.randrange(12))
        b[q] = rng.randrange(256)
    return bytes(b)


def run(program, folder, pk):
    r = subprocess.run([program, pk, 'out.chr'], cwd=folder, capture_output=True,
                       timeout=120, stdin=subprocess.DEVNULL)
    chr_path = os.path.join(folder, 'out.chr')
    chr_bytes = open(chr_path, 'rb').read() if os.path.exists(chr_path) else None
    return r.returncode, r.stdout, r.stderr, chr_bytes


def one_case(args, i, pk_path, data):
    base = os.path.basename(pk_path)
    font = base.split('.')[0]
    tfm = os.path.join(os.path.dirname(pk_path), font + '.tfm')
    results = []
    folders = []
    for side, program in (('old', args.old), ('new', args.new)):
        folder = os.path.join(args.work, f'{side}{i}')
        os.makedirs(folder, exist_ok=True)
        shutil.copy(tfm, folder)
        with open(os.path.join(folder, base), 'wb') as f:
            f.write(data)
        try:
            results.append(run(program, folder, base))
        except subprocess.TimeoutExpired:
            results.append(('timeout',))
        folders.append(folder)
    same = results[0] == results[1]
    if not same:
        keep = os.path.join(args.work, 'differences', f'{i}-{base}')
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, base), 'wb') as f:
            f.write(data)
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)
    return same, results[0][0] if results[0] else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('old')
    parser.add_argument('new')
    parser.add_argument('--count', type=int, default=2000)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--fonts', default=os.path.join(
        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
        'build', 'test-fonts'), help='default: build/test-fonts, made by tests/run.sh')
    parser.add_argument('--work', default=None)
    parser.add_argument('--jobs', type=int, default=2)
    parser.add_argument('--max-size', type=int, default=400000,
                        help='PK files larger than this are left out')
    args = parser.parse_args()
    args.old = os.path.abspath(args.old)
    args.new = os.path.abspath(args.new)
    args.work = args.work or tempfile.mkdtemp(prefix='lumbrel-diff-')
    pks = sorted(os.path.join(args.fonts, f) for f in os.listdir(args.fonts)
                 if f.endswith('pk') and os.path.getsize(os.path.join(args.fonts, f)) <= args.max_size
                 and os.path.exists(os.path.join(args.fonts, f.split('.')[0] + '.tfm')))
    if not pks:
        print('no PK files in', args.fonts)
        return 2
    rng = random.Random(args.seed)
    cases = []
    for i in range(args.count):
        pk = rng.choice(pks)
        data = open(pk, 'rb').read()
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            data = mutate(data, rng)
        cases.append((i, pk, data))
    differences = 0
    codes = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for same, code in pool.map(lambda c: one_case(args, *c), cases):
            differences += not same
            codes[code] = codes.get(code, 0) + 1
    print(f'{args.count} files, {differences} differences, exit codes {codes}')
    print(f'{args.count - differences} passed, {differences} failed')
    return 1 if differences else 0


if __name__ == '__main__':
    sys.exit(main())
