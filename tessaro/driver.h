// Tessaro's top level: start-up, the PK preamble, the loop over the PK commands with
// the checks of every character header, and the end of the run.
#pragma once

#include "tessaro.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_tessaro(tessaro_run& run, int argc, char** argv);

// Commands up to the next character packet or the postamble; returns that byte.
int skip_specials(tessaro_run& run);
