#!/usr/bin/env python3
"""Write synthetic city files initdata.dat and resdata.dat for benchmarks.

The cities lie at random on the map area the program samples (x 0..9,
y -0.5..16); each temperature is a fixed quadratic surface plus a little
noise, rounded as in the sample files (two decimals for the coordinates, one
for the temperature). The output depends only on the arguments: the same
call always writes the same bytes.

Usage: python3 tools/gen_cities.py NDAT OUTDIR [--check NRES] [--seed SEED]
  NDAT   number of data cities (e.g. 1000, 100000, 1000000)
  NRES   number of check cities (default 100)
"""

import argparse
import os
import random

X_MIN, X_MAX = 0.0, 9.0
Y_MIN, Y_MAX = -0.5, 16.0

# The surface the temperatures come from: c0*x^2 + c1*y^2 + c2*x*y + c3*x + c4*y + c5.
SURFACE = (-0.02, -0.012, 0.01, 0.15, -0.35, 6.4)
NOISE = 0.4


def temperature(x, y, rng):
    c0, c1, c2, c3, c4, c5 = SURFACE
    return c0 * x * x + c1 * y * y + c2 * x * y + c3 * x + c4 * y + c5 + rng.gauss(0.0, NOISE)


def write(path, prefix, count, rng):
    lines = [f"{count}\n"]
    for i in range(count):
        x = rng.uniform(X_MIN, X_MAX)
        y = rng.uniform(Y_MIN, Y_MAX)
        t = temperature(x, y, rng)
        lines.append(f"{prefix}{i:07d} {x:.2f} {y:.2f} {t:.1f}\n")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.writelines(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("ndat", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--check", type=int, default=100)
    parser.add_argument("--seed", type=int, default=20240607)
    args = parser.parse_args()
    if args.ndat < 1 or args.check < 0:
        parser.error("NDAT must be at least 1 and NRES not negative")
    os.makedirs(args.outdir, exist_ok=True)
    rng = random.Random(args.seed)
    write(os.path.join(args.outdir, "initdata.dat"), "Data", args.ndat, rng)
    write(os.path.join(args.outdir, "resdata.dat"), "Check", args.check, rng)


if __name__ == "__main__":
    main()
