// One-dimensional minimisation: bracketing, Brent's method, and the line
// search built from them.
//
// Bracketing walks downhill from two start abscissae with steps that grow by
// at least the golden ratio (Kiefer's golden-section search run outwards),
// taking a parabola through the last three points as a shortcut where it
// promises one. Brent's method then shrinks the bracket: each iteration either
// jumps to the vertex of the parabola through the three best points, when that
// jump is small and safely inside, or else takes a golden-section step into the
// larger part of the interval (R. P. Brent, Algorithms for Minimization
// without Derivatives, Prentice-Hall 1973, ch. 5). The line search runs
// Brent's method again from where a run of the iteration limit left off while
// each run still narrows the interval by orders of magnitude.
#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/nr.h"

namespace NR {
namespace {

// (1 + sqrt 5) / 2: the factor by which each bracketing step at least grows.
constexpr double kGoldenRatio = 1.6180339887498949;

// (3 - sqrt 5) / 2: the fraction of the larger part of the interval that a
// golden-section step of Brent's method goes into it.
constexpr double kGoldenSection = 0.38196601125010515;

// A parabolic jump of the bracketing goes at most this many times the last
// step beyond the bracket's far end, so a nearly straight stretch cannot send
// the search to an absurd abscissa.
constexpr double kMaxMagnification = 100.0;

// Brent's method: the iteration limit of the contract.
constexpr int kMaxBrentIterations = 100;

// The line search starts Brent's method again from the interval a run of
// kMaxBrentIterations left, as long as that run shrank the interval it started
// from to at most this fraction of it. A flat minimum far inside a wide
// bracket (a quartic along a long direction) makes the parabolic steps
// converge only linearly, and one run cannot reach the tolerance; every such
// run still shrinks the interval by many orders of magnitude. A run that
// gains less than this (an interval with an infinite end, a function without
// a minimum the values can show) ends the search, and the widths a finite
// interval can pass through bound the number of runs (at most about 210).
constexpr double kRestartShrink = 1.0 / 1024.0;

// Brent's tolerance never drops below this many spacings of the doubles at
// the best abscissa: an interval narrower than that cannot be split further.
constexpr double kSpacings = 2.0;

// The absolute part of Brent's tolerance, tol*|x| + kAbsoluteTolerance. It
// only matters where the fractional part vanishes, a minimum at or next to 0,
// and lies far below the fractional tolerance 1e-8 of the line search at any
// abscissa of order one. The line search takes it as a length along the line
// rather than in lambda: kAbsoluteTolerance / |xi| in lambda, so a long
// direction vector does not make the search stop before it has moved.
constexpr double kAbsoluteTolerance = 1e-10;

// The line search's fractional tolerance in lambda.
constexpr double kLinminTolerance = 1e-8;

// The order of function values in every comparison of the searches: a NaN
// lies above every number (+inf included), so the searches walk away from
// where f is undefined and never end on a NaN when they met a number.
bool Above(double fa, double fb) { return fa > fb || (std::isnan(fa) && !std::isnan(fb)); }

// The Euclidean length of xi, scaled against overflow and underflow.
double Length(const NRVec<double>& xi) {
  double largest = 0.0;
  for (int j = 0; j < xi.size(); ++j) largest = std::fmax(largest, std::fabs(xi[j]));
  if (largest == 0.0 || !std::isfinite(largest)) return largest;
  double sum = 0.0;
  for (int j = 0; j < xi.size(); ++j) {
    const double r = xi[j] / largest;
    sum += r * r;
  }
  return largest * std::sqrt(sum);
}

// True when u lies strictly between a and b (in either order).
bool StrictlyBetween(double u, double a, double b) { return (u - a) * (b - u) > 0.0; }

// The offset from b of the vertex of the parabola through (a, fa), (b, fb),
// (c, fc). False when the three points are collinear (no vertex) or the
// offset is not finite.
bool ParabolaOffset(double a, double fa, double b, double fb, double c, double fc, double& offset) {
  const double da = b - a;
  const double dc = b - c;
  const double ga = fb - fc;
  const double gc = fb - fa;
  const double num = da * da * ga - dc * dc * gc;
  const double den = da * ga - dc * gc;
  if (den == 0.0) return false;
  offset = -0.5 * num / den;
  return std::isfinite(offset);
}

// Brent's search inside a bracket. The state is the interval [lo, hi] known to
// hold a minimum and the three best abscissae met so far: x (the lowest value),
// w (the second lowest) and v (the previous w).
class BrentSearch {
 public:
  BrentSearch(double ax, double bx, double cx, const LineFunction& f, double tol, double abs_tol)
      : BrentSearch(ax, bx, f(bx), cx, f, tol, abs_tol) {}

  // The same with f(bx) already known.
  BrentSearch(double ax, double bx, double fbx, double cx, const LineFunction& f, double tol,
              double abs_tol)
      : f_(f),
        tol_(tol),
        abs_tol_(abs_tol),
        lo_(std::min(ax, cx)),
        hi_(std::max(ax, cx)),
        x_(bx),
        fx_(fbx) {
    w_ = v_ = x_;
    fw_ = fv_ = fx_;
  }

  // Runs at most `limit` iterations; true when the interval around x has
  // shrunk to the tolerance.
  bool Run(int limit) {
    for (int iter = 0; iter < limit; ++iter) {
      if (Converged()) return true;
      Step();
    }
    return false;
  }

  double x() const { return x_; }
  double fx() const { return fx_; }
  double lo() const { return lo_; }
  double hi() const { return hi_; }

 private:
  double Tol() const {
    const double spacing = kSpacings * (std::nextafter(std::fabs(x_), HUGE_VAL) - std::fabs(x_));
    return std::fmax(tol_ * std::fabs(x_) + abs_tol_, spacing);
  }
  double Mid() const { return 0.5 * (lo_ + hi_); }

  // Converged when x lies within 2*Tol of every point of the interval.
  bool Converged() const { return std::fabs(x_ - Mid()) <= 2.0 * Tol() - 0.5 * (hi_ - lo_); }

  // The jump to the vertex of the parabola through x, w and v, when it is
  // trustworthy: the points are distinct enough to define it (the step before
  // the last was not tiny), it lands strictly inside the interval, and it is
  // shorter than half the reference step, so that the parabolic jumps shrink
  // at least geometrically.
  bool ParabolicStep(double& step) const {
    if (std::fabs(reference_) <= Tol()) return false;
    double jump;
    if (!ParabolaOffset(v_, fv_, x_, fx_, w_, fw_, jump)) return false;
    if (!(std::fabs(jump) < 0.5 * std::fabs(reference_))) return false;
    if (!StrictlyBetween(x_ + jump, lo_, hi_)) return false;
    step = jump;
    return true;
  }

  void Step() {
    const double tol = Tol();
    double step;
    if (ParabolicStep(step)) {
      reference_ = last_step_;
      // Never evaluate within 2*tol of an end: step away from it by tol.
      const double u = x_ + step;
      if (u - lo_ < 2.0 * tol || hi_ - u < 2.0 * tol) step = (x_ < Mid()) ? tol : -tol;
    } else {
      // Golden section into the larger of [lo, x] and [x, hi].
      reference_ = (x_ < Mid()) ? hi_ - x_ : lo_ - x_;
      step = kGoldenSection * reference_;
    }
    last_step_ = step;
    // A point closer than tol to x tells nothing new.
    const double u = (std::fabs(step) >= tol) ? x_ + step : x_ + std::copysign(tol, step);
    Take(u, f_(u));
  }

  // Narrows the interval with the new point and updates x, w and v.
  void Take(double u, double fu) {
    if (!Above(fu, fx_)) {
      // u is the new best: the old x becomes an end on the far side of u.
      (u >= x_ ? lo_ : hi_) = x_;
      v_ = w_;
      fv_ = fw_;
      w_ = x_;
      fw_ = fx_;
      x_ = u;
      fx_ = fu;
      return;
    }
    (u < x_ ? lo_ : hi_) = u;
    if (!Above(fu, fw_) || w_ == x_) {
      v_ = w_;
      fv_ = fw_;
      w_ = u;
      fw_ = fu;
    } else if (!Above(fu, fv_) || v_ == x_ || v_ == w_) {
      v_ = u;
      fv_ = fu;
    }
  }

  const LineFunction& f_;
  const double tol_;
  const double abs_tol_;
  double lo_, hi_;
  double x_, w_ = 0, v_ = 0;
  double fx_ = 0, fw_ = 0, fv_ = 0;
  double last_step_ = 0.0;  // the step of the last iteration
  double reference_ = 0.0;  // the bound of the next parabolic jump (twice it)
};

}  // namespace

void mnbrak(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
            const LineFunction& f) {
  fa = f(ax);
  fb = f(bx);
  // Walk from a towards b, downhill.
  if (Above(fb, fa)) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  cx = bx + kGoldenRatio * (bx - ax);
  fc = f(cx);
  while (Above(fb, fc)) {
    // Still going down at c. The parabola through a, b and c may show the
    // minimum between b and c, which settles the bracket at once.
    double offset = 0.0;
    const bool has_vertex = ParabolaOffset(ax, fa, bx, fb, cx, fc, offset);
    const double vertex = bx + offset;
    if (has_vertex && StrictlyBetween(vertex, bx, cx)) {
      const double fv = f(vertex);
      if (Above(fc, fv)) {  // b > vertex < c
        ax = bx;
        fa = fb;
        bx = vertex;
        fb = fv;
        return;
      }
      if (Above(fv, fb)) {  // a > b < vertex
        cx = vertex;
        fc = fv;
        return;
      }
    }
    // Otherwise step on beyond c: by the golden ratio at least, further when
    // the parabola's vertex lies further out, never beyond the magnification
    // limit.
    double next = cx + kGoldenRatio * (cx - bx);
    if (has_vertex) {
      const double limit = cx + kMaxMagnification * (cx - bx);
      if (StrictlyBetween(vertex, next, limit)) {
        next = vertex;
      } else if (StrictlyBetween(limit, next, vertex)) {
        next = limit;
      }
    }
    const double fnext = f(next);
    ax = bx;
    fa = fb;
    bx = cx;
    fb = fc;
    cx = next;
    fc = fnext;
  }
}

namespace {

// brent with the absolute part of the tolerance given.
double BrentWithin(double ax, double bx, double cx, const LineFunction& f, double tol,
                   double abs_tol, double& xmin) {
  BrentSearch search(ax, bx, cx, f, tol, abs_tol);
  if (!search.Run(kMaxBrentIterations)) nrerror("Too many iterations in brent");
  xmin = search.x();
  return search.fx();
}

}  // namespace

double brent(double ax, double bx, double cx, const LineFunction& f, double tol, double& xmin) {
  return BrentWithin(ax, bx, cx, f, tol, kAbsoluteTolerance, xmin);
}

void linmin(NRVec<double>& p, NRVec<double>& xi, double& fret,
            double (*func)(const NRVec<double>&)) {
  const int n = p.size();
  NRVec<double> point(n);
  const LineFunction phi = [&](double lambda) {
    for (int j = 0; j < n; ++j) point[j] = p[j] + lambda * xi[j];
    return func(point);
  };
  double ax = 0.0;
  double bx = 1.0;
  double cx, fa, fb, fc;
  mnbrak(ax, bx, cx, fa, fb, fc, phi);
  // kAbsoluteTolerance as a length along the line; a zero (or non-finite)
  // direction keeps it in lambda, where any lambda gives the same point.
  const double length = Length(xi);
  const double abs_tol =
      (length > 0.0 && std::isfinite(length)) ? kAbsoluteTolerance / length : kAbsoluteTolerance;
  double lambda;
  BrentSearch first(ax, bx, cx, phi, kLinminTolerance, abs_tol);
  if (first.Run(kMaxBrentIterations)) {
    lambda = first.x();
    fret = first.fx();
  } else {
    // Again from the interval and the best point the last run left, while
    // each run shrinks the interval by kRestartShrink at least.
    double width = std::fabs(cx - ax);
    double lo = first.lo(), x = first.x(), fx = first.fx(), hi = first.hi();
    for (;;) {
      const double left = hi - lo;
      if (!(std::isfinite(left) && left <= kRestartShrink * width)) {
        nrerror("Too many iterations in brent");
      }
      BrentSearch again(lo, x, fx, hi, phi, kLinminTolerance, abs_tol);
      if (again.Run(kMaxBrentIterations)) {
        lambda = again.x();
        fret = again.fx();
        break;
      }
      width = left;
      lo = again.lo();
      x = again.x();
      fx = again.fx();
      hi = again.hi();
    }
  }
  for (int j = 0; j < n; ++j) {
    xi[j] *= lambda;
    p[j] += xi[j];
  }
}

}  // namespace NR
