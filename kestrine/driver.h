// Kestrine's run: the search set-up, the start-up (banner, store, file names, the files
// opened in an order that loses none, tables), the TFM file, the CHR file, and the end
// of the PK file, which every stop after its creation completes.
#pragma once

#include "kestrine.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_kestrine(kestrine_run& run, int argc, char** argv);

// Writes the postamble and the no-op padding to a multiple of 4 bytes (an empty PK
// file stays empty), closes the PK file, and reports missing TFM widths.
void finish_pk_file(kestrine_run& run);

// The fatal stops: the message where the cursor stands, then fatal_stop, which
// completes the PK file and stops the run with exit code 4.
[[noreturn]] void fatal_stop(kestrine_run& run);
[[noreturn]] void bad_tfm(kestrine_run& run);
// " This can't happen (<what>)": a check of the program's own arithmetic failed.
[[noreturn]] void cant_happen(kestrine_run& run, const char* what);
