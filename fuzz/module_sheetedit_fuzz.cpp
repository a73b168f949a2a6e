// Fuzz target: sheetedit on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "sheetedit"
#include "module_fuzz.inc"  // beside this file
