// Fuzz target: gframe on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "gframe"
#include "fuzz/module_fuzz.inc"
