// plot_common: the print flag of the plot driver.
//
// One process-wide int, 0 at program start. The plot driver adds its
// PostScript pass only while the flag equals 1 exactly.
#ifndef NMS_PLOTTING_PLOT_COMMON_H_
#define NMS_PLOTTING_PLOT_COMMON_H_

// getplotprint: returns the print flag.
int getplotprint();

// setplotprint: stores `value` (any int) in the print flag; it keeps that
// value until the next call or the end of the process.
void setplotprint(int value);

#endif  // NMS_PLOTTING_PLOT_COMMON_H_
