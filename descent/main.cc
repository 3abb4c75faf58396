// Placeholder until the steepest-descent program is built.
int main() { return 0; }
