// The run sequence of varmik.
#include "temperature/run.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "kit/nrtypes.h"
#include "matrix/matutl02.h"
#include "solvers/solve.h"
#include "solvers/svdsolve_rows.h"
#include "temperature/area.h"
#include "temperature/cities.h"
#include "temperature/fitstats.h"
#include "temperature/grid.h"
#include "temperature/levels.h"
#include "temperature/model_internal.h"
#include "temperature/picture.h"
#include "temperature/surface.h"
#include "temperature/varmik.h"
#include "temperature/warnings.h"

namespace {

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

  // The check cities' name table is made before the data cities', as the
  // run has always made them.
  nms::varmik::Cities res(nres);
  nms::varmik::Cities dat(ndat);

  ReadInit(dat.x, dat.y, dat.t, dat.names);
  ReadRes(res.x, res.y, res.t, res.names);

  nms::varmik::Surface surface;
  // The fit makes the design matrix's rows as it needs them: a million
  // cities cost no 48 MB matrix. The leverages come from the fit's own
  // decomposition, only when asked for.
  const nms::varmik::model::DesignRows design(dat.x, dat.y);
  NRVec<double> leverage(options.stats ? ndat : 0);
  const int rank = nms::solve::svdsolve::SolveByRows(ndat, 6, design.source(), dat.t, surface.coef,
                                                     options.stats ? &leverage : nullptr);
  WarnAboutFit(dat, res, rank);

  namespace maparea = nms::varmik::maparea;
  namespace fitstats = nms::varmik::fitstats;
  // The border rings are read once: the warning, the statistics and the
  // picture all take the map area from them.
  std::vector<std::string> border_warnings;
  const maparea::Rings rings = maparea::BorderRings(&border_warnings);
  for (const std::string& line : border_warnings) std::fprintf(stderr, "%s\n", line.c_str());
  const maparea::Range area = maparea::AreaRange(maparea::SurfaceGrid(surface, rings));
  double data_lo = 0;
  double data_hi = 0;
  fitstats::DataRange(ndat, dat.t, data_lo, data_hi);
  const std::string stray = fitstats::ExtrapolationWarning(area, data_lo, data_hi);
  if (!stray.empty()) std::fprintf(stderr, "%s\n", stray.c_str());

  std::cout << "coef= \n" << surface.coef << std::endl;

  PrintResult(nres, res.x, res.y, res.t, surface.coef, res.names);
  if (options.stats) {
    PrintStats(fitstats::StatsLines(fitstats::ComputeFitStats(dat, res, leverage, surface, area),
                                    dat, res));
  }
  MakeIsoFile(surface.coef);
  if (options.picture || options.show) {
    DrawMapPicture(options, surface, rings, maparea::AreaLevels(area.lo, area.hi, data_lo, data_hi),
                   dat, res);
    return 0;
  }
  // The last use of the city vectors: DrawMap's copies take their storage
  // instead of copying it.
  DrawMap(ndat, nres, std::move(dat.x), std::move(dat.y), dat.names, std::move(res.x),
          std::move(res.y), res.names);
  return 0;
}
