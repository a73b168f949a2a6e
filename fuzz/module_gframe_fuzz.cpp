// Fuzz target: gframe on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "gframe"
#include "module_fuzz.inc"  // beside this file
