// Internal to dravin: not installed.
//
// dravin: the steepest-descent program.
//
// It minimises the test function f(x) = 100*(x0^2 - x1)^2 + (x0 - 1)^2
// (Rosenbrock's function, minimum 0 at (1, 1)) from a random start in
// [0, 2]^2 by 20 steepest-descent steps, each a line minimisation along the
// numerical gradient. After the steps 2, 4, ..., 18 it shows the function's
// profile along the step in gnuplot; at the end it writes the route into
// "zsteep.dat" and "zsteep2.dat", shows it, and prints the route as a table.
// Each plot waits for gnuplot, which waits for Return in the terminal. With
// a picture file the plots open no window, and the route is drawn into the
// file at the end (descent/picture.h); with a seed the start, and so the
// route, is that of every run with the same seed.
//
// The functions below are the program's units; main() only calls RunDravin.
// Nothing here checks sizes: the sizes stated are the caller's duty.
#ifndef NMS_DESCENT_DRAVIN_H_
#define NMS_DESCENT_DRAVIN_H_

#include "kit/nrtypes.h"

// myf: the test function in vector form.
//   x  in   size >= 2; only x[0] and x[1] are read. Taken by value.
//   f  out  size >= 1; f[0] receives the value, nothing else is touched.
void myf(NRVec<double> x, NRVec<double>& f);

// func: the test function in scalar form, the same formula as myf.
//   x  in  size >= 2; only x[0] and x[1] are read.
double func(const NRVec<double>& x);

// SteepDesc: one steepest-descent step.
//   x     in/out  size 2. In: the point. Out: the point reached.
//   d     out     size >= 2. First the numerical gradient of fn at x (numjf,
//                 ten calls of fn), then the displacement of the step: the new
//                 x is the old x plus d, element by element.
//   fn    in      the function in vector form, for the gradient and for fnew.
//   fnew  out     fn at the new x.
// The line minimised (NR::linmin, from lambda = 0 and 1 along the gradient
// itself, not its negative) is always that of func, whatever fn is: the step
// is a steepest-descent step of fn because fn and func are the same function.
// The new point is not higher than x (in func). Where the numerical gradient
// is exactly zero, x stays and d is zero. Ends the process (exit status 1)
// through the kit when Brent's method does not converge in 100 iterations,
// before x or fnew is written.
void SteepDesc(NRVec<double>& x, NRVec<double>& d, void (*fn)(NRVec<double>, NRVec<double>&),
               double& fnew);

// TestSearch: a two-line-search variant of the step; not called by the run.
//   p1  in/out  size 2. The start of the second search; out: its end.
//   fn  in      the function in vector form, for the gradient at p0.
//   p0  in/out  size 2. In: the start of the first search. Out: the better of
//               the two end points.
// The first search minimises func from a copy q of p0 along the numerical
// gradient of fn at p0, giving f1; the second minimises func from p1 along
// m - p1, m = (p0 + q) * 0.5 coordinate by coordinate, giving f2. Then p0 = p1
// when f1 > f2, else (ties included) p0 = q.
void TestSearch(NRVec<double>& p1, void (*fn)(NRVec<double>, NRVec<double>&), NRVec<double>& p0);

// wrdat: writes a route file, min(n, size of x) lines "x[i] y[i]", each value
// in the stream's default notation (general, six significant digits), one
// blank between them, each line ended and flushed.
//   x, y  in  taken by value; y must hold at least as many elements as are
//             written.
//   n     in  the number of lines wanted; n <= 0 leaves an empty file.
//   name  in  the file, created or truncated.
// A file that cannot be opened is skipped without a message.
void wrdat(NRVec<double> x, NRVec<double> y, int n, const char* name);

// PlotfOnline: the online plot of one step from a to b. Writes "zsteep.dat",
// 50 lines t_i = 2i/50 and f(a + 2i(b - a)/50) for i = 0..49 (the line from a
// to just short of twice the step), and "zsteep2.dat", the one line "1 f(b)";
// then plots them, the profile as a line ("-r3") and the point reached as a
// point (".g4").
//   a, b  in  size 2: the points before and after the step, taken by value.
//   f     in  the scalar function.
// Ends the process where the plot driver does.
void PlotfOnline(NRVec<double> a, NRVec<double> b, double (*f)(const NRVec<double>&));

// PrintRoute: the route table on standard output: the header
// "   i     xroute       yroute        function value" through the stream,
// then one "%4d   %12.6e   %12.6e  %12.6e" line per entry k of x.
//   x, y, f  in  the route: equal sizes.
void PrintRoute(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& f);

// The options of a run; the defaults are the run without options.
struct DravinOptions {
  const char* picture = nullptr;  // --picture FILE: the route drawn into FILE
  bool seeded = false;            // --seed N: the generator seeded with N
  unsigned seed = 0;              //   instead of the calendar time
};

// RunDravin: the whole run; returns the exit status of a complete run, 0.
//   options  in  seeded: std::srand(seed) takes the place of init_srand, so
//                that the start, the route and the table are those of every
//                run with that seed; seed 0, which the generator takes as 1,
//                seeds with 1 and leaves out its first two numbers, so that
//                it takes a route of its own. picture: the plots write their files as
//                always but start no gnuplot, and after the table the route,
//                with the point reached by the last step, is drawn into the
//                picture (DrawRoutePicture, descent/picture.h), ending the
//                process with exit status 1 when it cannot be.
int RunDravin(const DravinOptions& options = DravinOptions());

#endif  // NMS_DESCENT_DRAVIN_H_
