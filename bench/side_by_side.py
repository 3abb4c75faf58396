#!/usr/bin/python3
"""The library's kernels beside NumPy's counterparts, on the same matrices.

Usage: bench/side_by_side.py OUT_JSON [--sizes 100,500,1000] [--rounds R]
                             [--budget SEC] [--threads 1,all] [--kernels K,...]
                             -- OURS_COMMAND...

OURS_COMMAND starts build/bench/bench_side (bench/side_by_side.cc), which
times one of the library's kernels per command. For every thread count, size
and kernel this script times the library and NumPy in turn, R rounds each
(each round: calls until SEC seconds have passed, at least one; at most
three rounds with all cores), so both meet
the same load of a shared machine; the figures are the medians of the rounds'
times per call, and the ratio the median of the rounds' ratios. Thread
counts: the library's program is started with OPENBLAS_NUM_THREADS set to the
count, and NumPy's OpenBLAS is limited to it
through threadpoolctl; "all" is every core.

The matrices: A and B with elements uniform in [-1, 1) and b likewise, from a
fixed seed per size; both sides read the same doubles.

NumPy's counterparts (one thread of OpenBLAS unless said otherwise):
  matmul     A @ B
  LUsolve    np.linalg.solve(A, b)         (LU with partial pivoting, dgesv)
  detmat     np.linalg.det(A)              (LU, dgetrf)
  QRsolve    Q, R = np.linalg.qr(A); np.linalg.solve(R, Q.T @ b)
             (NumPy has no triangular solve; the LU of R costs a quarter of
             the QR's time)
  invmat     np.linalg.inv(A)              (LU, dgesv with the identity)
  cond       np.linalg.cond(A)             (singular values only, dgesdd)
  pseudoinv  np.linalg.pinv(A)             (dgesdd with vectors, one product)
  SVDsolve   np.linalg.lstsq(A, b, rcond=1e-6)   (dgelsd)
  GJsolve    np.linalg.solve(A, b)         (NumPy has no Gauss-Jordan)
"""

import json
import os
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import time

import warnings

import numpy as np
from threadpoolctl import threadpool_info, threadpool_limits

KERNELS = ["matmul", "LUsolve", "detmat", "QRsolve", "invmat", "cond", "pseudoinv",
           "SVDsolve", "GJsolve"]


def qr_solve(a, b):
    q, r = np.linalg.qr(a)
    return np.linalg.solve(r, q.T @ b)


NUMPY = {
    "matmul": lambda a, bm, b: a @ bm,
    "LUsolve": lambda a, bm, b: np.linalg.solve(a, b),
    "detmat": lambda a, bm, b: np.linalg.det(a),
    "QRsolve": lambda a, bm, b: qr_solve(a, b),
    "invmat": lambda a, bm, b: np.linalg.inv(a),
    "cond": lambda a, bm, b: np.linalg.cond(a),
    "pseudoinv": lambda a, bm, b: np.linalg.pinv(a),
    "SVDsolve": lambda a, bm, b: np.linalg.lstsq(a, b, rcond=1e-6),
    "GJsolve": lambda a, bm, b: np.linalg.solve(a, b),
}


def time_numpy(kernel, a, bm, b, budget):
    f = NUMPY[kernel]
    calls = 0
    start = time.perf_counter()
    while True:
        f(a, bm, b)
        calls += 1
        elapsed = time.perf_counter() - start
        if elapsed >= budget:
            return elapsed / calls


class Ours:
    def __init__(self, command, threads):
        env = dict(os.environ, OPENBLAS_NUM_THREADS=str(threads))
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=env)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError(f"bench_side: {line!r} -> {answer!r}")
        return answer

    def time(self, kernel, budget):
        return float(self.ask(f"time {kernel} {budget}").split()[1])

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.close()
        self.proc.wait()


def system_blas():
    """The file the system's libblas.so.3 leads to (Debian's alternatives) and
    the package that holds it: the provider both sides run on."""
    target = os.path.realpath(f"/usr/lib/{sysconfig.get_config_var('MULTIARCH')}/libblas.so.3")
    found = subprocess.run(["dpkg-query", "-S", target], capture_output=True, text=True).stdout
    return {"file": target, "package": found.split(":")[0] if found else "?"}


def main():
    args = sys.argv[1:]
    if "--" not in args or not args:
        sys.exit(__doc__)
    split = args.index("--")
    opts, command = args[:split], args[split + 1:]
    out = opts[0]
    sizes, rounds, budget, thread_counts = [100, 500, 1000], 5, 0.1, ["1", "all"]
    kernels = KERNELS
    i = 1
    while i < len(opts):
        key, value = opts[i], opts[i + 1]
        if key == "--sizes":
            sizes = [int(s) for s in value.split(",")]
        elif key == "--rounds":
            rounds = int(value)
        elif key == "--budget":
            budget = float(value)
        elif key == "--threads":
            thread_counts = value.split(",")
        elif key == "--kernels":
            kernels = value.split(",")
        else:
            sys.exit(f"unknown option {key}")
        i += 2

    # The determinant of a random 1000 x 1000 matrix overflows; it is timed all
    # the same.
    warnings.simplefilter("ignore", RuntimeWarning)
    info = [p for p in threadpool_info() if p.get("user_api") == "blas"]
    result = {"numpy": np.__version__, "blas": info, "provider": system_blas(),
              "cores": os.cpu_count(),
              "budget_s": budget, "rounds": rounds, "runs": []}
    with tempfile.TemporaryDirectory() as tmp:
        for label in thread_counts:
            threads = os.cpu_count() if label == "all" else int(label)
            ours = Ours(command, threads)
            try:
                with threadpool_limits(limits=threads, user_api="blas"):
                    for n in sizes:
                        rng = np.random.default_rng(1000 + n)
                        a = rng.uniform(-1.0, 1.0, (n, n))
                        bm = rng.uniform(-1.0, 1.0, (n, n))
                        b = rng.uniform(-1.0, 1.0, n)
                        path = os.path.join(tmp, f"operands-{n}.bin")
                        with open(path, "wb") as f:
                            f.write(a.tobytes() + bm.tobytes() + b.tobytes())
                        ours.ask(f"load {path} {n}")
                        for kernel in kernels:
                            ours_t, numpy_t = [], []
                            # All cores: fewer rounds; on a shared machine
                            # a round can take seconds.
                            for _ in range(rounds if threads == 1 else min(rounds, 3)):
                                ours_t.append(ours.time(kernel, budget))
                                numpy_t.append(time_numpy(kernel, a, bm, b, budget))
                            entry = {"threads": label, "n": n, "kernel": kernel,
                                     "ours_s": statistics.median(ours_t),
                                     "numpy_s": statistics.median(numpy_t)}
                            # The ratio of each round's pair, taken within a
                            # fraction of a second, then their median: steadier
                            # than the ratio of the medians when the load
                            # changes from one second to the next.
                            entry["ratio"] = statistics.median(
                                o / p for o, p in zip(ours_t, numpy_t))
                            result["runs"].append(entry)
                            print(f"threads {label:>3} n {n:5} {kernel:10} ours "
                                  f"{entry['ours_s'] * 1e3:10.3f} ms  numpy "
                                  f"{entry['numpy_s'] * 1e3:10.3f} ms  ratio "
                                  f"{entry['ratio']:6.2f}", flush=True)
            finally:
                ours.close()
    with open(out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
