#include "matrix/matutl02.h"
