#include "temperature/varmik.h"

int main() { return RunVarmik(); }
