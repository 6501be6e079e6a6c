// Decoding a character's PK raster: the bits of a bit map, the packed numbers of a
// run-count raster, and from them the words of the PXL rows. Decoding writes nothing;
// it never reads past the packet's end: a raster that needs more bytes than its packet
// holds stops the run with "Bad packet length", one that has more pixels than its
// rows with "More bits than required".
#pragma once

#include <cstdint>

#include "tessaro.h"

// The powers of two and the masks of low bits that the rows are built with.
void build_bit_tables(tessaro_run& run);

// Resets the decoder for a new character: no pending nybble or bits, no repeat count,
// no run under way; the first run of a packed raster is black exactly when turn_on is
// set.
void start_raster(tessaro_run& run);

// The next pixel of a bit-map raster, 1 black; each character starts on a fresh byte.
int next_bit(tessaro_run& run);

// The next count pixels (1..32) of a bit-map raster as a PXL word, the first in the
// top bit, the bits after them 0.
std::uint32_t bitmap_word(tessaro_run& run, int count);

// The next nybble of a packed raster, the high half of a byte first.
int next_nybble(tessaro_run& run);

// The next run count of a packed raster; a repeat count in front of it goes to
// run.repeat_count (two for one row, or one inside another, stop the run).
std::int32_t packed_number(tessaro_run& run);

// Builds the next row of a packed raster (width > 0) in run.row_buffer from the run
// counts, and gives how often it goes out: once, and once more for each repeat. A row
// repeated below the last of the rows_left refuses the raster.
std::int32_t decode_run_row(tessaro_run& run, std::int32_t rows_left);

// After the last row of a packed raster: a run still under way goes on below the
// raster and refuses it.
void end_run_rows(tessaro_run& run);
