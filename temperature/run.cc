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

// The fit of the run: the coefficients, the rank and the leverages from one
// decomposition; with heights, also the height column's element of
// (A^T A)^+ for the rate's standard error.
struct Fit {
  int rank = 0;
  int coefficients = 6;
  double g66 = 0;
};

// Fits `surface` to the data cities: the six-term quadratic to t, or with
// heights the seven-term surface, or with a fixed rate the quadratic to the
// temperatures reduced to sea level by it.
Fit FitSurface(const RunOptions& options, nms::varmik::Cities& dat, nms::varmik::Surface& surface,
               NRVec<double>& leverage) {
  namespace svdsolve = nms::solve::svdsolve;
  const int ndat = dat.n;
  Fit fit;
  if (!options.heights) {
    const nms::varmik::model::DesignRows design(dat.x, dat.y);
    fit.rank = svdsolve::SolveByRows(ndat, 6, design.source(), dat.t, surface.coef, &leverage);
    return fit;
  }
  surface.with_height = true;
  surface.drawn_km = options.at_height / 1000.0;
  if (options.fixed_lapse_rate) {
    surface.rate = options.lapse_rate;
    NRVec<double> reduced(ndat);
    for (int i = 0; i < ndat; ++i) reduced[i] = dat.t[i] - surface.rate * dat.h[i];
    const nms::varmik::model::DesignRows design(dat.x, dat.y);
    fit.rank = svdsolve::SolveByRows(ndat, 6, design.source(), reduced, surface.coef, &leverage);
    return fit;
  }
  const nms::varmik::model::DesignRows design(dat.x, dat.y, &dat.h);
  NRVec<double> c(7);
  NRMat<double> gram(7, 7);
  fit.coefficients = 7;
  fit.rank = svdsolve::SolveByRows(ndat, 7, design.source(), dat.t, c, &leverage, &gram);
  for (int j = 0; j < 6; ++j) surface.coef[j] = c[j];
  surface.rate = c[6];
  fit.g66 = gram[6][6];
  return fit;
}

// The figures of the six-term fit without heights, for --stats.
nms::varmik::fitstats::FitStats WithoutHeights(nms::varmik::Cities& dat) {
  nms::varmik::Surface plain;
  NRVec<double> leverage(dat.n);
  const nms::varmik::model::DesignRows design(dat.x, dat.y);
  nms::solve::svdsolve::SolveByRows(dat.n, 6, design.source(), dat.t, plain.coef, &leverage);
  return nms::varmik::fitstats::DataErrors(dat, leverage, plain);
}

// Writes `line` and a line end to standard error when it is not empty.
void Warn(const std::string& line) {
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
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
  if (options.heights) {
    // Read before the city files, so that a faulty heights file ends the
    // run before anything is written.
    NRVec<double> hdat(ndat), hres(nres);
    ReadHeights(options.heights, hdat, hres);
    dat.h = NRVec<double>(ndat);
    res.h = NRVec<double>(nres);
    for (int i = 0; i < ndat; ++i) dat.h[i] = hdat[i] / 1000.0;
    for (int i = 0; i < nres; ++i) res.h[i] = hres[i] / 1000.0;
  }

  // The graticule, too, is read before anything is written.
  std::vector<nms::varmik::graticule::Run> graticule;
  if (options.graticule) graticule = ReadGraticule(options.graticule);

  ReadInit(dat.x, dat.y, dat.t, dat.names);
  ReadRes(res.x, res.y, res.t, res.names);

  namespace fitstats = nms::varmik::fitstats;
  nms::varmik::Surface surface;
  // The fit makes the design matrix's rows as it needs them: a million
  // cities cost no 48 MB matrix. The leverages come from the fit's own
  // decomposition: every run says when the fit is poor.
  NRVec<double> leverage(ndat);
  const Fit fit = FitSurface(options, dat, surface, leverage);
  WarnAboutFit(dat, res, fit.rank, fit.coefficients);
  fitstats::HeightTerm term;
  if (options.heights) {
    term = fitstats::RateTerm(dat, surface, fit.rank, fit.g66, options.fixed_lapse_rate);
    Warn(fitstats::HeightWarning(term));
  }

  namespace maparea = nms::varmik::maparea;
  // The border rings are read once: the warning, the statistics and the
  // picture all take the map area from them.
  std::vector<std::string> border_warnings;
  const maparea::Rings rings = maparea::BorderRings(&border_warnings);
  for (const std::string& line : border_warnings) std::fprintf(stderr, "%s\n", line.c_str());
  const maparea::Range area = maparea::AreaRange(maparea::SurfaceGrid(surface, rings));
  double data_lo = 0;
  double data_hi = 0;
  fitstats::DataRange(ndat, options.heights ? fitstats::DrawnTemperatures(dat, surface) : dat.t,
                      data_lo, data_hi);
  Warn(fitstats::ExtrapolationWarning(area, data_lo, data_hi));
  Warn(fitstats::PoorFitWarning(fitstats::LeaveOneOut(dat, leverage, surface), dat.names,
                                options.heights != nullptr));

  if (!options.heights) {
    std::cout << "coef= \n" << surface.coef << std::endl;
    PrintResult(nres, res.x, res.y, res.t, surface.coef, res.names);
  } else {
    NRVec<double> c(7), estimates(nres);
    for (int j = 0; j < 6; ++j) c[j] = surface.coef[j];
    c[6] = surface.rate;
    std::cout << "coef= \n" << c << std::endl;
    for (int i = 0; i < nres; ++i) estimates[i] = fitstats::Fitted(surface, res, i);
    PrintResultEstimates(nres, res.x, res.y, res.t, estimates, res.names);
    std::printf("%s\n", fitstats::HeightLine(term, ndat).c_str());
  }
  if (options.stats) {
    std::vector<std::string> lines = fitstats::StatsLines(
        fitstats::ComputeFitStats(dat, res, leverage, surface, area), dat, res);
    if (options.heights) lines.push_back(fitstats::WithoutHeightsLine(WithoutHeights(dat)));
    PrintStats(lines);
  }
  // The grid file holds the surface the map shows: at the drawn height.
  NRVec<double> drawn(surface.coef);
  if (surface.with_height) drawn[5] = surface.coef[5] + surface.rate * surface.drawn_km;
  MakeIsoFile(drawn);
  if (options.picture || options.show) {
    DrawMapPicture(options, surface, rings, maparea::AreaLevels(area.lo, area.hi, data_lo, data_hi),
                   dat, res, graticule);
    return 0;
  }
  // The last use of the city vectors: DrawMap's copies take their storage
  // instead of copying it.
  DrawMap(ndat, nres, std::move(dat.x), std::move(dat.y), dat.names, std::move(res.x),
          std::move(res.y), res.names);
  return 0;
}
