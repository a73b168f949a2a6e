// Fuzz target: splitframe on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "splitframe"
#include "module_fuzz.inc"  // beside this file
