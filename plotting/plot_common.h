// plot_common: the print flag and the window flag of the plot driver.
//
// Two process-wide ints. The print flag is 0 at program start; the plot
// driver adds its PostScript pass only while it equals 1 exactly. The window
// flag is 1 at program start; the plot driver runs gnuplot on its files only
// while it equals 1 exactly, and otherwise writes them and returns.
#ifndef NMS_PLOTTING_PLOT_COMMON_H_
#define NMS_PLOTTING_PLOT_COMMON_H_

// getplotprint: returns the print flag.
int getplotprint();

// setplotprint: stores `value` (any int) in the print flag; it keeps that
// value until the next call or the end of the process.
void setplotprint(int value);

// getplotwindow: returns the window flag.
int getplotwindow();

// setplotwindow: stores `value` (any int) in the window flag; it keeps that
// value until the next call or the end of the process.
void setplotwindow(int value);

#endif  // NMS_PLOTTING_PLOT_COMMON_H_
