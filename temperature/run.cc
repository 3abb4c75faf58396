// The run sequence of varmik.
#include <cstddef>
#include <iostream>
#include <utility>

#include "kit/nrmemory.h"
#include "kit/nrtypes.h"
#include "solvers/solve.h"
#include "matrix/matutl02.h"
#include "temperature/varmik.h"

namespace {

// The bytes of a name table of n records (at least one record, so that the
// table always has storage), kept in the kit's large-block storage.
std::size_t NameTableBytes(int n) {
  return static_cast<std::size_t>(n > 0 ? n : 1) * kNameRecordSize;
}

NameTable Names(const nr_memory::ByteBlock& records) {
  return reinterpret_cast<NameTable>(records.data());
}

}  // namespace

int RunVarmik() {
  int ndat = 0;
  int nres = 0;
  ReadDim(ndat, nres);

  NRVec<double> xdat(ndat), ydat(ndat), tdat(ndat);
  NRVec<double> xres(nres), yres(nres), tres(nres);
  const nr_memory::ByteBlock resnames(NameTableBytes(nres));
  const nr_memory::ByteBlock datnames(NameTableBytes(ndat));

  ReadInit(xdat, ydat, tdat, Names(datnames));
  ReadRes(xres, yres, tres, Names(resnames));

  NRMat<double> design(ndat, 6);
  NRVec<double> coef(6);
  SetupMatCoef(design, xdat, ydat);
  SVDsolve(design, tdat, coef);

  std::cout << "coef= \n" << coef << std::endl;

  PrintResult(nres, xres, yres, tres, coef, Names(resnames));
  MakeIsoFile(coef);
  // The last use of the city vectors: DrawMap's copies take their storage
  // instead of copying it.
  DrawMap(ndat, nres, std::move(xdat), std::move(ydat), Names(datnames), std::move(xres),
          std::move(yres), Names(resnames));
  return 0;
}
