// The run sequence of varmik.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include "common/hugepages.h"
#include "kit/nrtypes.h"
#include "matrix/matutl02.h"
#include "solvers/solve.h"
#include "solvers/svdsolve_rows.h"
#include "temperature/fitstats.h"
#include "temperature/maparea.h"
#include "temperature/model_internal.h"
#include "temperature/picture.h"
#include "temperature/varmik.h"
#include "temperature/warnings.h"

namespace {

// The storage of a name table of n records (at least one record, so that the
// table always has storage), all NUL until a reader fills them.
std::vector<char> NameTableStorage(int n) {
  const std::size_t bytes = static_cast<std::size_t>(n > 0 ? n : 1) * kNameRecordSize;
  std::vector<char> records;
  records.reserve(bytes);
  nms::common::AdviseHugePages(records.data(), bytes);
  records.resize(bytes);
  return records;
}

NameTable Names(std::vector<char>& records) { return reinterpret_cast<NameTable>(records.data()); }

// Writes the fit's statistics after an empty line.
void PrintStats(const std::vector<std::string>& lines) {
  std::printf("\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

}  // namespace

int RunVarmik(const RunOptions& options) {
  int ndat = 0;
  int nres = 0;
  ReadDim(ndat, nres);

  NRVec<double> xdat(ndat), ydat(ndat), tdat(ndat);
  NRVec<double> xres(nres), yres(nres), tres(nres);
  std::vector<char> resnames = NameTableStorage(nres);
  std::vector<char> datnames = NameTableStorage(ndat);

  ReadInit(xdat, ydat, tdat, Names(datnames));
  ReadRes(xres, yres, tres, Names(resnames));

  NRVec<double> coef(6);
  // The fit makes the design matrix's rows as it needs them: a million
  // cities cost no 48 MB matrix. The leverages come from the fit's own
  // decomposition, only when asked for.
  const nms::varmik::model::DesignRows design(xdat, ydat);
  NRVec<double> leverage(options.stats ? ndat : 0);
  const int rank = nms::solve::svdsolve::SolveByRows(ndat, 6, design.source(), tdat, coef,
                                                     options.stats ? &leverage : nullptr);
  WarnAboutFit(ndat, nres, xdat, ydat, Names(datnames), xres, yres, Names(resnames), rank);

  namespace maparea = nms::varmik::maparea;
  namespace fitstats = nms::varmik::fitstats;
  // The border rings are read once: the warning, the statistics and the
  // picture all take the map area from them.
  const maparea::Rings rings = maparea::BorderRings();
  const maparea::Range area = maparea::AreaRange(maparea::SurfaceGrid(coef, rings));
  double data_lo = 0;
  double data_hi = 0;
  fitstats::DataRange(ndat, tdat, data_lo, data_hi);
  const std::string stray = fitstats::ExtrapolationWarning(area, data_lo, data_hi);
  if (!stray.empty()) std::fprintf(stderr, "%s\n", stray.c_str());

  std::cout << "coef= \n" << coef << std::endl;

  PrintResult(nres, xres, yres, tres, coef, Names(resnames));
  if (options.stats) {
    PrintStats(
        fitstats::StatsLines(fitstats::ComputeFitStats(ndat, nres, xdat, ydat, tdat, leverage, xres,
                                                       yres, tres, coef, area),
                             Names(datnames), Names(resnames)));
  }
  MakeIsoFile(coef);
  if (options.picture || options.show) {
    DrawMapPicture(options, coef, rings, maparea::IsothermLevels(area.lo, area.hi), ndat, nres,
                   xdat, ydat, Names(datnames), xres, yres, Names(resnames));
    return 0;
  }
  // The last use of the city vectors: DrawMap's copies take their storage
  // instead of copying it.
  DrawMap(ndat, nres, std::move(xdat), std::move(ydat), Names(datnames), std::move(xres),
          std::move(yres), Names(resnames));
  return 0;
}
