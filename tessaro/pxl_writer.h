// Writing the PXL file in one pass: the identification word, each character's raster
// rows as the character arrives, then the directory, the trailer and the summary.
#pragma once

#include <cstdint>

#include "tessaro.h"

// The powers of two and the masks of low bits that the row writers use.
void build_bit_tables(tessaro_run& run);

// The trailer's magnification, five times the resolution in pixels per inch, from
// the PK file's horizontal pixels per point (scaled).
std::int32_t magnification_from_hppp(std::int32_t hppp);

// The identification word, before anything else.
void start_pxl(tessaro_run& run);

// The rows of the current character (run.packet) from a bit-map raster.
void write_bitmap_rows(tessaro_run& run);

// The rows of the current character from a packed raster: run counts and repeat
// counts, a row written as soon as its last pixel is set, as often as it repeats.
void write_run_rows(tessaro_run& run);

// The directory and the trailer, the summary lines on the terminal, and the PXL
// file closed.
void finish_pxl(tessaro_run& run);
