// The commands that use the saved raster at the top of the store: SAVE and SWAP, which
// exchange it with the current raster, and BIGPIXEL, which draws the current raster
// with the saved raster as its pixel. COPY and XCOPY read it too (RASTER lists).
#pragma once

#include <cstdint>

#include "raster_store.h"

// What SAVE and SWAP did. done: the handler writes "Global raster " and then
// "is empty" when first_cell is 0, otherwise "stored from " first_cell " to "
// last_cell (the saved raster's cells global_start + 1 .. max_row). no_room: both
// rasters are gone (no saved raster, current raster empty) and the handler reports
// raster_overflow instead of that line.
struct swap_outcome {
    raster_outcome outcome = raster_outcome::done;
    std::int32_t first_cell = 0;
    std::int32_t last_cell = 0;
};

// SWAP: the current raster becomes the saved raster and the saved raster the current
// one; no_room when the free cells global_start - cell_count (cell_count taken as 0
// for an empty raster) are fewer than max_row div 10, or the raster cannot be lifted.
swap_outcome swap_rasters(raster_store& store);

// SAVE: discards the saved raster, then swaps: the current raster is saved and the
// current raster becomes empty.
swap_outcome save_raster(raster_store& store);

// BIGPIXEL: every black pixel (X, Y) of the current raster becomes a copy of the saved
// raster moved by (m * X, o * Y). The handler reads m and o with the saved raster's
// width and height (global_width, global_max_y - global_min_y) as their lower limits,
// which this relies on: the copies never overlap. With no saved raster the current
// raster becomes empty (done). no_room when the raster cannot be lifted or the result
// comes within 5 cells of the rows still to be read; too_large when the result would
// leave the coordinate limits (the raster is left as it was).
raster_outcome bigpixel_raster(raster_store& store, std::int32_t m, std::int32_t o);
