// The print flag of the plot driver.
#include "plotting/plot_common.h"

#include <cstdint>

namespace {

// The print flag: 1 adds the PostScript pass, any other value does not.
std::int32_t PRINT = 0;

}  // namespace

int getplotprint() { return PRINT; }

void setplotprint(int value) { PRINT = value; }
