// Fuzz target: tabledemo on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "tabledemo"
#include "module_fuzz.inc"  // beside this file
