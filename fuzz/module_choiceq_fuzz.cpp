// Fuzz target: choiceq on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "choiceq"
#include "module_fuzz.inc"  // beside this file
