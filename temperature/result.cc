// The result table of the check cities.
#include "temperature/varmik.h"

void PrintResult(int, NRVec<double>, NRVec<double>, NRVec<double>, NRVec<double>, NameTable) {}
