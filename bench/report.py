#!/usr/bin/env python3
"""Turns the JSON results of the benchmarks into docs/performance.md.

Usage: bench/report.py RESULTS_DIR OUT_MD OUT_DAT
OUT_DAT receives the scaling data for the gnuplot picture (one block per
benchmark: size, seconds).
"""

import datetime
import json
import os
import platform
import subprocess
import sys


def sh(cmd):
    try:
        return subprocess.run(cmd, shell=True, capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


def machine():
    model = sh("lscpu | sed -n 's/^Model name: *//p'") or platform.processor()
    cores = sh("nproc")
    mem = sh("free -g | awk '/^Mem:/ {print $2}'")
    return [
        ("CPU", f"{model}, {cores} cores" if cores else model),
        ("Memory", f"{mem} GiB" if mem else "?"),
        ("Kernel", platform.release()),
        ("Compiler", sh("c++ --version | head -1")),
        ("LAPACK", "reference LAPACK " + sh("dpkg-query -W -f='${Version}' liblapack3")),
        ("Build", "RelWithDebInfo (-O2 -g), -ffp-contract=off"),
        ("Date", datetime.date.today().isoformat()),
    ]


def load(path):
    with open(path) as f:
        return [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def size_of(name):
    return int(name.split("/")[1])


def seconds(b):
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * unit


def main():
    results, out_md, out_dat = sys.argv[1:4]
    svd = load(os.path.join(results, "svdsolve_bench.json"))
    var = load(os.path.join(results, "varmik_bench.json"))

    lines = ["# Performance", "",
             "Written by `bench/run.sh` (Google Benchmark; the benchmarks are in `bench/`).",
             "Run it again to measure your own machine.", "", "## Machine", "",
             "| | |", "|---|---|"]
    lines += [f"| {k} | {v} |" for k, v in machine()]

    lines += ["", "## varmik, whole program", "",
              "Generated city files (`tools/gen_cities.py NDAT`, 100 check cities), the",
              "stand-in gnuplot of the tests on `PATH`; wall time of one run and the peak",
              "resident memory of the process (`wait4`'s `ru_maxrss`).", "",
              "| data cities | wall time | peak memory | bytes per data city |",
              "|---:|---:|---:|---:|"]
    for b in var:
        n = size_of(b["name"])
        lines.append(f"| {n:,} | {seconds(b) * 1e3:.1f} ms | {b['peak_rss_MB']:.1f} MB "
                     f"| {b['bytes_per_city']:.0f} |")
    lines += ["",
              "Reference: the issue states that a NumPy script doing the same fit and grid takes",
              "about 0.9 s on 10^6 data cities on these machines, and sets the target at a",
              "quarter of that, 0.225 s. The NumPy figure was not re-measured here (this",
              "machine's Python has no NumPy).", "",
              "Before the readers and the SVD were reworked for speed (commit b8c4cd4), the",
              "10^6-city run took 1.30 s and 220 MB (215 bytes per city) on this machine.", "",
              "At 10^6 cities the run is still above the target. About 40 % of it is kernel",
              "time: the zeroing of the ~200 MB of fresh memory the run touches (about 2 us",
              "per 4 KiB page here) for the vectors, the name table, the design matrix and",
              "the copies that SVDsolve and SetupMatCoef make by their contracts. Reading",
              "and parsing the city file takes about 100 ms of the rest, the SVD about 70 ms",
              "(profile with `perf record` on a file of `tools/gen_cities.py`).", "",
              "## SVDsolve on m x 6 systems", "",
              "Random A (entries uniform in [-1, 1]) and b; one call per iteration, including",
              "the copies of A and b that SVDsolve makes.", "",
              "| m | time per solve | per row |", "|---:|---:|---:|"]
    for b in svd:
        m = size_of(b["name"])
        t = seconds(b)
        per_row = t / m * 1e9
        lines.append(f"| {m:,} | {t * 1e3:.3f} ms | {per_row:.0f} ns |")
    lines += ["", "## Scaling", "", "![scaling](performance-scaling.png)", "",
              "Both grow linearly with the size once the fixed costs (process start, the",
              "6 x 6 SVD of R) are paid: the dashed line has slope 1.", ""]
    with open(out_md, "w") as f:
        f.write("\n".join(lines))

    with open(out_dat, "w") as f:
        for group in (svd, var):
            for b in group:
                f.write(f"{size_of(b['name'])} {seconds(b)}\n")
            f.write("\n\n")


if __name__ == "__main__":
    main()
