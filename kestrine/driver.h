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
