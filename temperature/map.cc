// The grid file and the map script.
#include "temperature/varmik.h"

void MakeIsoFile(NRVec<double>) {}

void DrawMap(int, int, NRVec<double>, NRVec<double>, NameTable, NRVec<double>,
             NRVec<double>, NameTable) {}

void Cleanup() {}
