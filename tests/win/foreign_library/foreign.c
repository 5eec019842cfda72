/* Built for the other architecture than the tests: a library the program must refuse by name. */
int __stdcall foreign_entry(void) { return 1; }
