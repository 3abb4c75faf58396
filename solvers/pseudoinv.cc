#include "solvers/solve.h"
