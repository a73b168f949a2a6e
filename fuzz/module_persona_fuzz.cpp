// Fuzz target: persona on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "persona"
#include "module_fuzz.inc"  // beside this file
