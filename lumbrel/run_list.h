// The run list: the run counts of the packed raster being written, in the order the
// raster gives them, decoded once from the PK window and read again for every further
// strip of the character. A positive entry is a run length; a negative one is a repeat
// count, negated, that comes with the run length after it. Every entry takes at least
// one nybble of the raster and the raster is in the window, so the list never holds
// more than two entries per window byte; in a real font it holds a few thousand.
#pragma once

#include <cstdint>
#include <memory>

#include "pk_window.h"

inline constexpr std::int32_t max_raster_runs = 2 * pk_window_size;

struct run_list {
    std::unique_ptr<std::int32_t[]> entries;  // max_raster_runs, taken at start-up
    std::int32_t count = 0;                   // entries of the raster being written
};

// Takes the list's entries; false when there is not enough memory.
bool allocate_run_list(run_list& list);
