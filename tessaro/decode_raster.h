// Decoding a character's PK raster: the bits of a bit map, the packed numbers of a
// run-count raster. Neither ever reads past the packet's end: a raster that needs more
// bytes than its packet holds stops the run with "Bad packet length".
#pragma once

#include <cstdint>

#include "tessaro.h"

// Resets the decoder for a new character: no pending nybble or bits, no repeat count.
void start_raster(tessaro_run& run);

// The next pixel of a bit-map raster, 1 black; each character starts on a fresh byte.
int next_bit(tessaro_run& run);

// The next nybble of a packed raster, the high half of a byte first.
int next_nybble(tessaro_run& run);

// The next run count of a packed raster; a repeat count in front of it goes to
// run.repeat_count (two for one row, or one inside another, stop the run).
std::int32_t packed_number(tessaro_run& run);
