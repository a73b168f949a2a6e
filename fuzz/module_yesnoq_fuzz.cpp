// Fuzz target: yesnoq on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "yesnoq"
#include "module_fuzz.inc"  // beside this file
