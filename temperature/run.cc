// The run sequence of varmik.
#include <cstddef>
#include <iostream>
#include <utility>

#include "kit/nrtypes.h"
#include "solvers/solve.h"
#include "matrix/matutl02.h"
#include "temperature/varmik.h"

namespace {

// A name table of n records, in the kit's large-block storage.
class NameRecords {
 public:
  explicit NameRecords(int n)
      : bytes_(static_cast<std::size_t>(n > 0 ? n : 1) * kNameRecordSize),
        block_(static_cast<char*>(nr_memory::AllocateBytes(bytes_))) {}
  NameRecords(const NameRecords&) = delete;
  NameRecords& operator=(const NameRecords&) = delete;
  ~NameRecords() { nr_memory::ReleaseBytes(block_, bytes_); }
  NameTable get() const { return reinterpret_cast<NameTable>(block_); }

 private:
  std::size_t bytes_;
  char* block_;
};

}  // namespace

int RunVarmik() {
  int ndat = 0;
  int nres = 0;
  ReadDim(ndat, nres);

  NRVec<double> xdat(ndat), ydat(ndat), tdat(ndat);
  NRVec<double> xres(nres), yres(nres), tres(nres);
  NameRecords resnames(nres);
  NameRecords datnames(ndat);

  ReadInit(xdat, ydat, tdat, datnames.get());
  ReadRes(xres, yres, tres, resnames.get());

  NRMat<double> design(ndat, 6);
  NRVec<double> coef(6);
  SetupMatCoef(design, xdat, ydat);
  SVDsolve(design, tdat, coef);

  std::cout << "coef= \n" << coef << std::endl;

  PrintResult(nres, xres, yres, tres, coef, resnames.get());
  MakeIsoFile(coef);
  // The last use of the city vectors: DrawMap's copies take their storage
  // instead of copying it.
  DrawMap(ndat, nres, std::move(xdat), std::move(ydat), datnames.get(), std::move(xres),
          std::move(yres), resnames.get());
  return 0;
}
