// Lumbrel's run: search set-up, banner, names, the files opened in an order that loses
// none, the PK preamble, the loop over the PK commands, the characters the PK file
// lacks, the closing comments; and the fatal stops.
#pragma once

#include "lumbrel.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_lumbrel(lumbrel_run& run, int argc, char** argv);

// Closes every open CHR list, writes the closing comments and closes the CHR file.
void finish_chr_file(lumbrel_run& run);

// The fatal stops: the message where the cursor stands, the CHR file finished when it
// has been created, exit code 4.
[[noreturn]] void bad_pk_file(lumbrel_run& run);
[[noreturn]] void bad_tfm(lumbrel_run& run);
[[noreturn]] void pk_too_big(lumbrel_run& run);
