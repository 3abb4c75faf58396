#!/usr/bin/python3
"""varmik's fit and grid written plainly in NumPy: the reference its speed is
measured against (BM_NumpyReference in bench/varmik_bench.cc).

Run in a directory holding initdata.dat and resdata.dat with one record
"name x y temperature" per line (as tools/gen_cities.py writes them). It reads
both files, fits T(x, y) = c0 x^2 + c1 y^2 + c2 xy + c3 x + c4 y + c5 to the
data cities by SVD least squares, dropping singular values below 1e-6 of the
largest, prints the coefficients and the check cities' observed and estimated
temperatures, and writes the grid of the map area to griddat.dat in varmik's
layout (x 0..9 and y -0.5..16 in steps of 0.1, a block per y). It writes no
coordinate files and no map script, which varmik writes besides.

Debian's /usr/bin/python3 with python3-numpy.
"""

import numpy as np


def read_values(path):
    """x, y and temperature of a city file: float32 as read, then widened."""
    with open(path) as f:
        count = int(f.readline())
    values = np.loadtxt(path, dtype=np.float32, skiprows=1, usecols=(1, 2, 3), max_rows=count,
                        ndmin=2).astype(np.float64)
    return values[:, 0], values[:, 1], values[:, 2]


def read_names(path):
    with open(path) as f:
        count = int(f.readline())
    return np.loadtxt(path, dtype=str, skiprows=1, usecols=0, max_rows=count, ndmin=1)


def design(x, y):
    return np.column_stack([x * x, y * y, x * y, x, y, np.ones_like(x)])


def main():
    x, y, t = read_values("initdata.dat")
    coef, _, _, _ = np.linalg.lstsq(design(x, y), t, rcond=1e-6)
    print("coef= ")
    print(" ".join(f"{c:.6g}" for c in coef))

    names = read_names("resdata.dat")
    xr, yr, tr = read_values("resdata.dat")
    estimates = design(xr, yr) @ coef
    for name, observed, estimate in zip(names, tr, estimates):
        print(f"{name:<20}{observed:8.2f}{estimate:8.2f}")

    # Running sums of the step, as varmik steps its grid (the sixth y is
    # -2.8e-17, printed -0.00).
    xs = np.cumsum([0.0] + [0.1] * 90)
    ys = np.cumsum([-0.5] + [0.1] * 165)
    gx, gy = np.meshgrid(xs, ys)
    grid = (design(gx.ravel(), gy.ravel()) @ coef).reshape(gx.shape)
    with open("griddat.dat", "w") as out:
        for j, yv in enumerate(ys):
            out.write("".join(f"{xv:<6.2f}{yv:<6.2f}{grid[j, i]:<6.2f}\n"
                              for i, xv in enumerate(xs)))
            out.write("\n")


if __name__ == "__main__":
    main()
