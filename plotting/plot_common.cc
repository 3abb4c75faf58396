// The print flag and the window flag of the plot driver.
#include "plotting/plot_common.h"

#include <cstdint>

namespace {

// The print flag: 1 adds the PostScript pass, any other value does not.
std::int32_t PRINT = 0;

// The window flag: 1 has gnuplot show each plot, any other value does not.
std::int32_t WINDOW = 1;

}  // namespace

int getplotprint() { return PRINT; }

void setplotprint(int value) { PRINT = value; }

int getplotwindow() { return WINDOW; }

void setplotwindow(int value) { WINDOW = value; }
