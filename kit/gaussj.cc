#include "kit/nr.h"
