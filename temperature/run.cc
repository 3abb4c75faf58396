// The run sequence of varmik.
#include <iostream>
#include <memory>

#include "solvers/solve.h"
#include "matrix/matutl02.h"
#include "temperature/varmik.h"

int RunVarmik() {
  int ndat = 0;
  int nres = 0;
  ReadDim(ndat, nres);

  NRVec<double> xdat(ndat), ydat(ndat), tdat(ndat);
  NRVec<double> xres(nres), yres(nres), tres(nres);
  std::unique_ptr<char[][kNameRecordSize]> resnames(new char[nres][kNameRecordSize]);
  std::unique_ptr<char[][kNameRecordSize]> datnames(new char[ndat][kNameRecordSize]);

  ReadInit(xdat, ydat, tdat, datnames.get());
  ReadRes(xres, yres, tres, resnames.get());

  NRMat<double> design(ndat, 6);
  NRVec<double> coef(6);
  SetupMatCoef(design, xdat, ydat);
  SVDsolve(design, tdat, coef);

  std::cout << "coef= \n" << coef << std::endl;

  PrintResult(nres, xres, yres, tres, coef, resnames.get());
  MakeIsoFile(coef);
  DrawMap(ndat, nres, xdat, ydat, datnames.get(), xres, yres, resnames.get());
  return 0;
}
