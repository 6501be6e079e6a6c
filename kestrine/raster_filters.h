// REDUCE and CLEAN: the raster commands that judge each pixel of the result by the
// pixels around it. Both rebuild the current raster in place in the free cells below
// the saved raster and leave it in normal form; an empty raster is left alone (done).
// See raster_store.h for no_room.
#pragma once

#include <cstdint>

#include "raster_store.h"

// Makes every block of a columns by b rows (a, b >= 1) on the grid of multiples one
// pixel: block (k, l), x from a*k to a*k + a and y from b*l to b*l + b, gives the pixel
// with upper-left corner (k, l + 1), black when more than half of the block is black.
// A tie is decided by the window of the block widened by the column to its right when a
// is even and by the row below when b is even: black when more than half of it is.
// no_room when the block counts (2 cells per block column, 4 when a is even, twice that
// when a block has more than 2^31 - 1 pixels) do not fit below the saved raster, when
// the raster cannot be lifted below them, or when the result comes within 4 cells of
// the rows still to be read. REDUCE 1 1 changes nothing. Never too_large.
raster_outcome reduce_raster(raster_store& store, std::int32_t a, std::int32_t b);

// Removes every black pixel whose left and right neighbours are white and whose three
// neighbours above and three below are all white, and fills every white pixel whose
// left and right neighbours are black and whose three neighbours above and three below
// are all black, all judged on the raster as it was. no_room only when the raster
// cannot be lifted (cell_count + 1 >= global_start).
raster_outcome clean_raster(raster_store& store);
