// Morvane's top level: start-up, the order of the phases, the scale, the characters
// in directory order, and the ends of a run.
#pragma once

#include <cstdint>

#include "morvane.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_morvane(morvane_run& run, int argc, char** argv);

// Takes cell_memory for cells 0 to run.max_mem_size; false when the memory is not
// there.
bool allocate_cell_memory(morvane_run& run);

// Pixels per point, scaled, of a magnification (five times the pixels per inch):
// Round(magnification x 65536 / 72.27 / 5), the product formed in 64 bits so that
// magnifications of 32768 and more come out right.

// pixel_factor and hppp from the trailer's magnification and design size.
void set_scale(morvane_run& run);
