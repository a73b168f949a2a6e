// Fuzz target: wframe on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "wframe"
#include "module_fuzz.inc"  // beside this file
