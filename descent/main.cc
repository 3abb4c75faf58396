#include "descent/dravin.h"

int main() { return RunDravin(); }
