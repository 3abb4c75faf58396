#!/usr/bin/env python3
"""Write the sample city files examples/finland/initdata.dat and resdata.dat.

Each city is given by its latitude and longitude (degrees) and its long-term
annual mean temperature (deg C, 1991-2020 normals as best known; see
docs/sample-data.md).  The positions are projected to map coordinates with

    x = (lon - 19.3) * cos(65 deg) * 111.32 / 72
    y = (lat - 59.75) * 111.32 / 72

(equirectangular, one map unit = 72 km), the same projection as the border
files made by tools/borders.mjs.

Usage: python3 tools/make_cities.py [OUTDIR]   (default: examples/finland)
"""

import math
import os
import sys

LON0 = 19.3
LAT0 = 59.75
KM_PER_DEGREE = 111.32
KM_PER_UNIT = 72.0
COS_REF = math.cos(math.radians(65.0))

# Map area the program samples; every city must lie inside it.
X_MIN, X_MAX = 0.0, 9.0
Y_MIN, Y_MAX = -0.5, 16.0

# Longest name the program's 20-byte name record keeps whole.
MAX_NAME = 19

# Cities used for the fit: name, latitude, longitude, annual mean temperature.
DATA_CITIES = [
    ("Mariehamn",    60.10, 19.94,  6.2),
    ("Hanko",        59.82, 22.97,  6.6),
    ("Helsinki",     60.17, 24.94,  6.5),
    ("Turku",        60.45, 22.27,  5.9),
    ("Lappeenranta", 61.06, 28.19,  4.7),
    ("Pori",         61.49, 21.80,  5.5),
    ("Tampere",      61.50, 23.76,  5.2),
    ("Jyvaskyla",    62.24, 25.75,  3.9),
    ("Joensuu",      62.60, 29.76,  3.6),
    ("Kuopio",       62.89, 27.68,  4.0),
    ("Vaasa",        63.10, 21.62,  4.8),
    ("Kajaani",      64.23, 27.73,  2.8),
    ("Oulu",         65.01, 25.47,  3.3),
    ("Kemi",         65.74, 24.56,  2.6),
    ("Kuusamo",      65.97, 29.19,  0.7),
    ("Rovaniemi",    66.50, 25.73,  1.4),
    ("Sodankyla",    67.42, 26.59,  0.1),
    ("Enontekio",    68.38, 23.63, -1.2),
    ("Ivalo",        68.66, 27.54, -0.1),
    ("Utsjoki",      69.91, 27.03, -1.0),
]

# Check cities, not used for the fit.
CHECK_CITIES = [
    ("Kotka",        60.47, 26.95,  5.9),
    ("Lahti",        60.98, 25.66,  5.1),
    ("Savonlinna",   61.87, 28.88,  4.4),
    ("Seinajoki",    62.79, 22.84,  3.9),
    ("Iisalmi",      63.56, 27.19,  3.2),
    ("Kokkola",      63.84, 23.13,  3.6),
    ("Kemijarvi",    66.71, 27.43,  0.8),
    ("Kittila",      67.66, 24.91, -0.5),
]


def project(lat, lon):
    x = (lon - LON0) * COS_REF * KM_PER_DEGREE / KM_PER_UNIT
    y = (lat - LAT0) * KM_PER_DEGREE / KM_PER_UNIT
    return x, y


def check(cities):
    for name, lat, lon, _ in cities:
        if not (name.isascii() and name.isalpha() and len(name) <= MAX_NAME):
            sys.exit(f"bad city name {name!r}")
        x, y = project(lat, lon)
        if not (X_MIN <= x <= X_MAX and Y_MIN <= y <= Y_MAX):
            sys.exit(f"{name} lies outside the map area: x={x:.2f} y={y:.2f}")


def write(path, cities):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write(f"{len(cities)}\n")
        for name, lat, lon, temp in cities:
            x, y = project(lat, lon)
            out.write(f"{name:<14s} {x:5.2f} {y:5.2f} {temp:5.1f}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "finland")
    check(DATA_CITIES)
    check(CHECK_CITIES)
    common = {c[0] for c in DATA_CITIES} & {c[0] for c in CHECK_CITIES}
    if common:
        sys.exit(f"cities in both files: {sorted(common)}")
    os.makedirs(outdir, exist_ok=True)
    write(os.path.join(outdir, "initdata.dat"), DATA_CITIES)
    write(os.path.join(outdir, "resdata.dat"), CHECK_CITIES)


if __name__ == "__main__":
    main()
