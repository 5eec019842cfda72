// The floor for quorvelc's start to exit where it loads no library (help, version): a console
// program that prints one line and ends.
#include <cstdio>

int wmain() { return std::fputs("quorvelc: set up Zarvi-NET axes\n", stdout) < 0 ? 1 : 0; }
