// Fuzz target: tabledemo on a random lesson file and random block values.
#define LPC_FUZZ_PROGRAM "tabledemo"
#include "fuzz/module_fuzz.inc"
