// plot: a small gnuplot front end that draws two-column data files in one
// picture, each with its own style.
//
// All files are relative to the working directory. Every failure writes a
// message on standard error and ends the process with exit status 1; nothing
// is reported to the caller. The driver is not re-entrant, and two processes
// must not plot in the same directory at once: "plot.cmd" and "mnmx.dat" have
// fixed names.
#ifndef NMS_PLOTTING_PLOT_H_
#define NMS_PLOTTING_PLOT_H_

// plot: draws the data files of one or more plot pairs in one gnuplot picture
// and returns when gnuplot has ended.
//   file, style  in  the first plot pair: a data-file name and its style
//                    text, both NUL-terminated.
//   ...          in  further pairs as const char* arguments, name then style,
//                    ended by a null pointer where the next name would stand.
// No name or style may be null.
//
// A style text is read character by character; the last character that sets
// a setting wins and characters not listed are skipped:
//   "-" lines; "." points (point type kept); "d", "o" points, point type 1;
//   "s" 3; "x" 4; "^" 5; "*" 6; "+" 8 (each also selects points);
//   "k", "w" line type 0; "r" 1; "g" 2; "b" 3; "m" 4; "c" 5; "y" 7;
//   "0".."9" the line width (lines) or point size (points).
// Defaults: lines, line type 1, point type 1, width or size 1. The style
// clause is "l lt T lw W" for lines and "p lt T pt P ps S" for points.
//
// Writes "plot.cmd":
//   set timestamp
//   set grid
//   plot 'mnmx.dat' notitle w dots, 'FILE1' notitle w CLAUSE1,'FILE2' ...
//   pause -1
// with no blank after the commas between data clauses; while getplotprint()
// returns exactly 1 it adds "set terminal postscript", "set output
// \"plot.ps\"" and " replot". Inside a quoted name a single quote is written
// as two single quotes, gnuplot's escape within single-quoted strings, so no
// name can end the string early. A name that gnuplot would read as a command
// ("<..."), a data block ("$..."), inline data ("-"), a pseudo-file ("+",
// "++") or a home-folder name ("~/...") is written with "./" before it, which
// names the file itself; other names appear exactly as given.
//
// Reads every data file as number pairs with the semantics of
// fscanf("%lf %lf"), the first number x and the second y, up to its end or
// the first pair that does not convert; nothing after that is read. The first
// clause is written before the first file is opened; every later clause after
// its file has been read. The bounds xmin, xmax, ymin, ymax cover every pair
// read from every file of the call: the first pair read, whichever file it is
// in, seeds them, and every further pair widens them. A file with no pair
// (empty, or not beginning with a number pair, the first file included) adds
// nothing and its clause is still written. When no file of the call holds a
// pair, the bounds are the unit square, 0 <= x, y <= 1, so that gnuplot still
// gets a finite picture.
//
// Writes "mnmx.dat", two lines of "%lf %lf": the upper corner
// (xmax + |0.08(xmax-xmin)|, ymax + |0.08(ymax-ymin)|), then the lower corner
// (xmin - |0.08(xmax-xmin)|, ymin - |0.08(ymax-ymin)|). Drawn first as dots,
// these widen gnuplot's automatic ranges by 8 % of the data's extent on each
// side.
//
// Then, while getplotwindow() returns exactly 1 (from program start), runs
// "gnuplot plot.cmd" through the shell and waits for it; its exit status is
// not looked at. Both files are left in place.
//
// Ends the process (exit status 1) when:
//   a data-file name holds a line end, which no gnuplot string can carry:
//                                   "Cannot plot file 'NAME': its name holds a
//                                   line end\n\n", before any file is written;
//   "plot.cmd" or "mnmx.dat" is the same file as a data file (a link to it,
//   or its very name), which creating it would empty:
//                                   "Cannot open file 'OUT'\n\n" and "'OUT'
//                                   is the same file as the data file
//                                   'NAME'\n", before any file is written;
//   "plot.cmd" cannot be created:   "Cannot open file 'plot.cmd'\n\n";
//   a data file cannot be opened or read (a folder, say):
//                                   "Cannot open file 'NAME'\n\n", with what
//                                   was written to "plot.cmd" left in it;
//   "mnmx.dat" cannot be created:   "Cannot open file 'mnmx.dat'\n\n".
void plot(const char* file, const char* style, ...);

// matr2fil: writes rows 1..n of the one-based table A as a data file that
// plot reads.
//   A      in  rows A[1]..A[n] (A[0] is never touched), each a one-based row
//              of floats of which A[i][1] and A[i][2] are used.
//   fname  in  the file to create or truncate.
//   n      in  the number of rows.
// Writes one line "%f %f\n" per row, each float widened to double.
// Ends the process (exit status 1) when n <= 0, before any file is created,
// with "Error in arr2file:\nincorrect array dimensions\n\nUsage:\n"
// "matr2fil(A,fname,n), where A is a 2*n matrix.\n" on standard error, and
// when fname cannot be created, with "Cannot open file 'FNAME'\n\n".
void matr2fil(const float* const* A, const char* fname, int n);

#endif  // NMS_PLOTTING_PLOT_H_
