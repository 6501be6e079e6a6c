// Tessaro's run: start-up and the option "-s", the files, the PK preamble, the loop
// over the PK commands with each character converted or refused, the directory,
// trailer and summary; and the fatal stop.
#pragma once

#include <string_view>

#include "tessaro.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_tessaro(tessaro_run& run, int argc, char** argv);

// Commands up to the next character packet or the postamble; returns that byte.
int skip_specials(tessaro_run& run);

// " Bad PK file: <text>!" where the cursor stands; the PXL file, when it has been
// created, is closed with what was written so far (no directory, no trailer), and the
// run stops with exit code 3.
[[noreturn]] void bad_pk(tessaro_run& run, std::string_view text);
