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


# The hand-written part of the varmik section: where a run's time goes, what
# each fast path is worth, what the checks cost, older builds beside it.
NOTES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "varmik_notes.md")


def sh(cmd):
    try:
        return subprocess.run(cmd, shell=True, capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


def lapack_provider():
    """The LAPACK that liblapack.so.3 leads to (Debian's alternatives)."""
    target = sh("readlink -f /usr/lib/x86_64-linux-gnu/liblapack.so.3")
    if "openblas" in target:
        package = sh(f"dpkg-query -S {target}").split(":")[0]
        return "OpenBLAS " + sh(f"dpkg-query -W -f='${{Version}}' {package}") + " (" + target + ")"
    return "reference LAPACK " + sh("dpkg-query -W -f='${Version}' liblapack3")


def machine():
    model = sh("lscpu | sed -n 's/^Model name: *//p'") or platform.processor()
    cores = sh("nproc")
    mem = sh("free -g | awk '/^Mem:/ {print $2}'")
    return [
        ("CPU", f"{model}, {cores} cores" if cores else model),
        ("Memory", f"{mem} GiB" if mem else "?"),
        ("Kernel", platform.release()),
        ("Compiler", sh("c++ --version | head -1")),
        ("LAPACK", lapack_provider()),
        ("Build", "RelWithDebInfo (-O2 -g), -ffp-contract=off"),
        ("Date", datetime.date.today().isoformat()),
    ]


def load(path):
    """The iterations of a results file; a benchmark that skipped with an error is left out."""
    with open(path) as f:
        return [b for b in json.load(f)["benchmarks"]
                if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")]


def size_of(name):
    return int(name.split("/")[1])


def seconds(b):
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * unit


# What keeps a kernel from NumPy's speed where its algorithm is fixed.
WHY_SLOWER = {
    "invmat": "the inverse is by Gauss-Jordan elimination with full pivoting (NR::gaussj), "
              "whose every step must update the whole free block before the next pivot is "
              "searched, so each step streams the matrix; NumPy inverts by LAPACK's blocked LU.",
    "SVDsolve": "the solve goes through NR::svdcmp, which forms U and V, and NR::svbksb; "
                "NumPy's lstsq (dgelsd) never forms the singular vectors.",
}

# The measurement of an older build of the library (commit 07eaf05), kept
# beside the script (bench/side_by_side.py's output, taken by hand).
BEFORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "side_by_side_before.json")

# Each kernel's goal at n = 500: its time over NumPy's, one thread each.
GOALS = {"matmul": 2, "LUsolve": 2, "detmat": 2, "QRsolve": 2, "invmat": 2, "cond": 1.5,
         "pseudoinv": 1.5, "SVDsolve": 1.5, "GJsolve": 12}


def fmt_ratio(x):
    return f"{x:.2f}" if x >= 0.1 else f"{x:.2g}"


def ratios(runs, threads):
    return {(r["kernel"], r["n"]): r for r in runs if r["threads"] == threads}


def side_by_side_section(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        now = json.load(f)
    before = {}
    if os.path.exists(BEFORE):
        with open(BEFORE) as f:
            before = json.load(f)
    blas = now.get("blas") or [{}]
    lines = ["", "## The kernels beside NumPy", "",
             "`bench/side_by_side.py` times each kernel of the library and its NumPy",
             "counterpart (named in the script) in turn on the same random n x n matrices,",
             f"{now['rounds']} rounds each of calls for at least {now['budget_s']} s, and gives the",
             "medians of the rounds; the ratio (library over NumPy) is the median of the",
             "rounds' ratios, each from a pair of rounds taken one after the other. One",
             "thread: OpenBLAS limited to one thread on both sides. All cores: OpenBLAS",
             f"with {now['cores']} threads on both sides (the library's own code runs on one",
             "thread). NumPy " + now.get("numpy", "?") + " on OpenBLAS "
             + str(blas[0].get("version", "?")) + " (kernel " + str(blas[0].get("architecture", "?"))
             + "), the library on the LAPACK and BLAS the system provides.", ""]
    before_sources = before.get("sources", {})
    labels = list(before_sources)
    older = before.get("commit", "older build")
    head = "| kernel | n | goal at 500 |" + "".join(f" {older}, {l} |" for l in labels)
    provider = now.get("provider", {}).get("package", "?")
    head += f" one thread | all cores ({provider}) | library / NumPy (one thread) |"
    lines += [head, "|---|---:|---:|" + "---:|" * len(labels) + "---:|---:|---:|"]
    one, every = ratios(now["runs"], "1"), ratios(now["runs"], "all")
    met = []
    for kernel in GOALS:
        for n in sorted({r["n"] for r in now["runs"]}):
            r = one.get((kernel, n))
            if r is None:
                continue
            cells = [f"`{kernel}`", str(n), f"{GOALS[kernel]:g}" if n == 500 else ""]
            for l in labels:
                b = ratios(before_sources[l]["runs"], "1").get((kernel, n))
                cells.append(fmt_ratio(b["ratio"]) if b else "")
            cells.append(f"**{fmt_ratio(r['ratio'])}**" if n == 500 else fmt_ratio(r["ratio"]))
            a = every.get((kernel, n))
            cells.append(fmt_ratio(a["ratio"]) if a else "")
            cells.append(f"{r['ours_s'] * 1e3:.3g} ms / {r['numpy_s'] * 1e3:.3g} ms")
            lines.append("| " + " | ".join(cells) + " |")
            if n == 500:
                met.append((kernel, r["ratio"] <= GOALS[kernel]))
    if met:
        missed = [k for k, ok in met if not ok]
        lines += ["", "Goals at n = 500 (one thread): "
                  + ("all met." if not missed else
                     "met but for " + ", ".join(f"`{k}`" for k in missed) + ".")]
        lines += [""] + [f"- `{k}`: {WHY_SLOWER[k]}" for k in missed if k in WHY_SLOWER]
    for l in labels:
        lines += ["", f"{older}, {l}: {before_sources[l]['what']}"]
    if before.get("notes"):
        lines += [""] + before["notes"]
    return lines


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
              "no-op stand-in gnuplot of `bench/null_gnuplot` first on `PATH` (the stand-in",
              "of the tests copies every file the map script names, seconds at 10^6 cities);",
              "the mean and the fastest wall time of the runs, and the peak resident memory",
              "of the process (`wait4`'s `ru_maxrss`). A run at 10^6 cities writes 55 MB of",
              "output files, the map script 37 MB of them.", "",
              "| output files | data cities | mean wall time | fastest run | peak memory | bytes per data city |",
              "|---|---:|---:|---:|---:|---:|"]
    over = [b for b in var if b["name"].startswith("BM_Varmik/")]
    new = [b for b in var if b["name"].startswith("BM_VarmikNewFiles/")]
    for label, group in (("overwritten", over), ("created anew", new)):
        for b in group:
            n = size_of(b["name"])
            best = b.get("best_ms", seconds(b) * 1e3)
            lines.append(f"| {label} | {n:,} | {seconds(b) * 1e3:.1f} ms | {best:.1f} ms "
                         f"| {b['peak_rss_MB']:.1f} MB | {b['bytes_per_city']:.0f} |")
    lines += ["", "\"Overwritten\": each run writes its files over those of the run just before",
              "(`BM_Varmik`). \"Created anew\": the output files are removed and the file",
              "system synced before each run (`BM_VarmikNewFiles`, outside the timing). On",
              "ext4, truncating a file that was written just before waits for its pages and",
              "makes the close start their writeback, which the first case pays for."]
    for label, group in (("created anew", new), ("overwritten", over)):
        big = [b for b in group if size_of(b["name"]) == 1000000]
        if not big:
            continue
        mean_ms = seconds(big[0]) * 1e3
        best_ms = big[0].get("best_ms", mean_ms)
        if mean_ms <= 225:
            verdict = "met: the mean run is below it"
        elif best_ms <= 225:
            verdict = "met by the fastest run only; the mean is above it"
        else:
            verdict = "not met: even the fastest run is above it"
        lines += ["", f"Target at 10^6 data cities, 0.225 s, output files {label}: {verdict} "
                  f"(mean {mean_ms:.0f} ms, fastest {best_ms:.0f} ms)."]
    beside = [b for b in var if b["name"].startswith("BM_VarmikBesideNumpy/")]
    if beside and "time_ratio" in beside[0]:
        b = beside[0]
        ratio = b["time_ratio"]
        verdict = "met" if ratio < 0.25 else "not met"
        lines += ["", "### Beside the NumPy reference", "",
                  "`bench/numpy_reference.py` does varmik's fit and grid in NumPy (`np.loadtxt`",
                  "of the city files, `np.linalg.lstsq` with the same relative threshold, the",
                  "grid file; no coordinate files and no map script). `BM_VarmikBesideNumpy`",
                  "runs it and varmik in turn on the same 10^6 data cities, each creating its",
                  "files anew, so both meet the same load of the shared machine.", "",
                  "| | mean | fastest run |", "|---|---:|---:|",
                  f"| NumPy reference | {b['numpy_mean_ms']:.0f} ms | {b['numpy_best_ms']:.0f} ms |",
                  f"| varmik | {b['varmik_mean_ms']:.0f} ms | {b['varmik_best_ms']:.0f} ms |",
                  "",
                  f"varmik takes {ratio:.2f} of the reference's time (ratio of the means); "
                  f"the target, under a quarter: {verdict}. The two grid files are "
                  + ("byte for byte the same." if b.get("same_grid") == 1 else "not the same.")]
    stats = [b for b in var if b["name"].startswith("BM_VarmikStatsBesidePlain/")]
    if stats and "cpu_ratio" in stats[0]:
        lines += ["", "### The cost of --stats", "",
                  "`BM_VarmikStatsBesidePlain` runs varmik with and without `--stats` in turn",
                  "(each first every other time) on the same city files; the statistics take",
                  "the leverages from the fit's one decomposition. Size 0 is the bundled sample.",
                  "", "| data cities | plain, fastest | --stats, fastest | ratio of the fastest "
                  "| ratio of the processor times |", "|---:|---:|---:|---:|---:|"]
        for b in stats:
            lines.append(f"| {size_of(b['name'])} | {b['plain_best_ms']:.1f} ms | "
                         f"{b['stats_best_ms']:.1f} ms | {b['best_ratio']:.3f} | "
                         f"{b['cpu_ratio']:.3f} |")
    floor = [b for b in var
             if b["name"].startswith("BM_VarmikBesideFloor/") and "ratio_median" in b]
    if floor:
        def pause_of(b):
            return int(b["name"].split("/")[2])
        lines += ["", "### Beside the input and output floor", "",
                  "`bench/io_floor.cc` reads initdata.dat whole and writes four files of the",
                  "sizes of varmik's outputs, each under a temporary name renamed once complete",
                  "(varmik's own `ReplacingFile`). `BM_VarmikBesideFloor` runs it and varmik in",
                  "turn on 10^6 data cities and 1,000 check cities, each creating its files",
                  "anew, either one run right after the other or each after a pause of a few",
                  "seconds (as a program run now and then finds the machine); the ratio is",
                  "the median of the ratios of each pair of runs.", "",
                  f"| {size_of(floor[0]['name']):,} data cities | floor, median | "
                  "varmik, median | ratio | load average (1 min), before / after |",
                  "|---|---:|---:|---:|---:|"]
        for b in floor:
            pause = pause_of(b)
            when = "runs one after the other" if pause == 0 else f"each after {pause} s idle"
            load_avg = (f"{b['load_before']:.1f} / {b['load_after']:.1f}"
                    if "load_before" in b else "")
            lines.append(f"| {when} | {b['floor_median_ms']:.0f} ms | "
                         f"{b['varmik_median_ms']:.0f} ms | {b['ratio_median']:.2f} | {load_avg} |")
        ratio = floor[0]["ratio_median"]
        verdict = "met" if ratio <= 2.0 else "not met"
        lines += ["",
                  f"Runs one after the other: varmik takes {ratio:.2f} times the floor's time; "
                  f"the target, at most 2.0: {verdict}."]
    lines += [""]
    lines += [(open(NOTES).read().rstrip("\n"))] if os.path.exists(NOTES) else []
    lines += ["",
              "## SVDsolve on m x 6 systems", "",
              "Random A (entries uniform in [-1, 1]) and b; one call per iteration, including",
              "the copy of A that SVDsolve makes.", "",
              "| m | time per solve | per row |", "|---:|---:|---:|"]
    for b in svd:
        m = size_of(b["name"])
        t = seconds(b)
        per_row = t / m * 1e9
        lines.append(f"| {m:,} | {t * 1e3:.3f} ms | {per_row:.0f} ns |")
    kernels_path = os.path.join(results, "bench_kernels.json")
    if os.path.exists(kernels_path):
        kernels = load(kernels_path)
        lines += ["", "## Kernels", "",
                  "One call per iteration on random matrices (`bench/kernels_bench.cc`); the",
                  "plain i-j-k loop is the reference `matmul` must beat, with the same bits",
                  "(checked after the timed loop).", "",
                  "| benchmark | time per call |", "|---|---:|"]
        for b in kernels:
            lines.append(f"| `{b['name']}` | {seconds(b) * 1e3:.4g} ms |")
        plain = {size_of(b["name"]): seconds(b) for b in kernels
                 if b["name"].startswith("BM_MatmulPlainLoop/")}
        fast = {size_of(b["name"]): seconds(b) for b in kernels
                if b["name"].startswith("BM_Matmul/")}
        for n in sorted(set(plain) & set(fast)):
            lines.append(f"\nmatmul at n = {n}: {plain[n] / fast[n]:.1f} times as fast as the plain loop.")
    lines += side_by_side_section(os.path.join(results, "side_by_side.json"))
    dravin_path = os.path.join(results, "bench_dravin.json")
    if os.path.exists(dravin_path):
        lines += ["", "## dravin, whole program", "",
                  "One run with the stand-in gnuplot of the tests (ten plots), wall time and",
                  "peak resident memory (`wait4`, children included).", "",
                  "| wall time | peak memory | CPU per run |", "|---:|---:|---:|"]
        for b in load(dravin_path):
            lines.append(f"| {seconds(b) * 1e3:.1f} ms | {b.get('peak_rss_KiB', 0) / 1024:.1f} MiB "
                         f"| {b.get('cpu_s_per_run', 0) * 1e3:.1f} ms |")
    lines += ["", "## Scaling", "", "![scaling](performance-scaling.png)", "",
              "Both grow linearly with the size once the fixed costs (process start, the",
              "6 x 6 SVD of R) are paid: the dashed line has slope 1.", ""]
    with open(out_md, "w") as f:
        f.write("\n".join(lines))

    with open(out_dat, "w") as f:
        plotted = [b for b in var if b["name"].startswith("BM_VarmikNewFiles/")] or var
        for group in (svd, plotted):
            for b in group:
                f.write(f"{size_of(b['name'])} {seconds(b)}\n")
            f.write("\n\n")


if __name__ == "__main__":
    main()
