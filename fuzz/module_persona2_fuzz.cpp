// Fuzz target: persona2 on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "persona2"
#include "module_fuzz.inc"  // beside this file
