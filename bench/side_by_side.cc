// The library's kernels timed on command, for bench/side_by_side.py, which
// times NumPy's counterparts on the same matrices in between (interleaved, so
// that both meet the same load of a shared machine).
//
// Reads one command per line on standard input and answers each on standard
// output with one line:
//   load PATH N      reads A (N x N), B (N x N) and b (N), raw doubles in
//                    native byte order, row by row, in this order; "ok"
//   time KERNEL SEC  calls KERNEL on the loaded matrices until SEC seconds
//                    have passed (at least once); "CALLS SECONDS_PER_CALL"
//   quit             ends the program
// KERNEL is one of matmul, LUsolve, detmat, QRsolve, invmat, cond, pseudoinv,
// SVDsolve, GJsolve. An unknown command or kernel is answered "error ...".
// The thread count of the LAPACK provider is its own (OPENBLAS_NUM_THREADS
// for OpenBLAS), set by whoever starts this program.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "matrix/matutl02.h"
#include "solvers/solve.h"

namespace {

struct Operands {
  explicit Operands(int n) : a(n, n), b(n, n), rhs(n), x(n), p(n, n) {}
  NRMat<double> a, b;
  NRVec<double> rhs, x;
  NRMat<double> p;  // result matrix
  double sink = 0.0;
};

bool Load(const std::string& path, int n, std::unique_ptr<Operands>& ops) {
  std::ifstream in(path, std::ios::binary);
  if (!in || n < 1) return false;
  auto next = std::make_unique<Operands>(n);
  const std::streamsize nn = static_cast<std::streamsize>(n) * n * sizeof(double);
  in.read(reinterpret_cast<char*>(next->a[0]), nn);
  in.read(reinterpret_cast<char*>(next->b[0]), nn);
  in.read(reinterpret_cast<char*>(&next->rhs[0]), static_cast<std::streamsize>(n) * sizeof(double));
  if (!in) return false;
  ops = std::move(next);
  return true;
}

using Kernel = std::function<void(Operands&)>;

const std::map<std::string, Kernel>& Kernels() {
  static const std::map<std::string, Kernel> kernels = {
      {"matmul", [](Operands& o) { matmul(o.a, o.b, o.p); }},
      {"LUsolve", [](Operands& o) { LUsolve(o.a, o.rhs, o.x); }},
      {"detmat", [](Operands& o) { o.sink += detmat(o.a); }},
      {"QRsolve", [](Operands& o) { QRsolve(o.a, o.rhs, o.x); }},
      {"invmat", [](Operands& o) { invmat(o.a, o.p); }},
      {"cond", [](Operands& o) { o.sink += cond(o.a); }},
      {"pseudoinv", [](Operands& o) { pseudoinv(o.a, o.p); }},
      {"SVDsolve", [](Operands& o) { SVDsolve(o.a, o.rhs, o.x); }},
      {"GJsolve", [](Operands& o) { GJsolve(o.a, o.rhs, o.x); }},
  };
  return kernels;
}

}  // namespace

int main() {
  std::unique_ptr<Operands> ops;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit") break;
    if (command == "load") {
      std::string path;
      int n = 0;
      words >> path >> n;
      std::cout << (Load(path, n, ops) ? "ok" : "error cannot load") << std::endl;
    } else if (command == "time") {
      std::string name;
      double budget = 0.0;
      words >> name >> budget;
      const auto kernel = Kernels().find(name);
      if (kernel == Kernels().end() || !ops) {
        std::cout << "error no such kernel or nothing loaded" << std::endl;
        continue;
      }
      using Clock = std::chrono::steady_clock;
      const Clock::time_point start = Clock::now();
      long calls = 0;
      double elapsed = 0.0;
      do {
        kernel->second(*ops);
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < budget);
      char answer[64];
      std::snprintf(answer, sizeof answer, "%ld %.9g", calls, elapsed / calls);
      std::cout << answer << std::endl;
    } else {
      std::cout << "error unknown command" << std::endl;
    }
  }
  return 0;
}
