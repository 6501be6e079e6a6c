// The run list: the run counts of the packed raster being written, in the order the
// raster gives them, decoded once from the PK window and read again for every further
// strip of the character. A positive entry is a run length; a negative one is a repeat
// count, negated, that comes with the run length after it. Every entry takes at least
// one nybble of the raster and the raster is in the window, so the list never holds
// more than two entries per window byte; in a real font it holds a few thousand.
#pragma once

#include <cstddef>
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

// A wide raster being written as its rows' black stretches: the first strip decodes
// every row whole into the store, and the further strips make their columns from the
// stretches instead of going through the runs again. The store grows with the runs (a
// stretch for every black run a row shows, a step for every row decoded or block of
// white rows) and has a fixed room of 256 KB: about twice what the widest characters
// of a 10 point font at 24000 dpi need, and small beside the rest of the program. Its
// arrays are taken once, when the first wide raster comes, and not cleared, so only
// the part used is memory in use. A raster whose stretches or steps do not fit has its
// further strips go through its runs, as a narrow raster's do; one wider than the row
// of columns holds goes through its runs for every strip.
inline constexpr std::int32_t max_stretch_ends = 32768;  // two per stretch
inline constexpr std::int32_t max_raster_steps = 5120;
inline constexpr std::int64_t max_stretch_row_width = 65536;
inline constexpr std::int64_t stretch_column_words = max_stretch_row_width / 64 + 1;

// Rows alike as the first strip took them: a decoded row with the copies its repeat
// count made, or white rows taken at once (no stretches). Its stretches are ends[from
// .. to - 1] of the store, in pairs: black from one end up to the next, minus one. A
// further strip moves from past the stretches that end left of it, which no strip
// further right needs.
struct raster_step {
    std::int32_t rows;
    std::int32_t from;
    std::int32_t to;
    // The blocks of columns (the raster's width in 64 blocks at most) in which the row
    // may differ from the rows of the step before; a strip outside them shows the same.
    std::uint64_t changed;
};

struct raster_rows {
    std::unique_ptr<std::int32_t[]> ends;      // max_stretch_ends
    std::unique_ptr<raster_step[]> steps;      // max_raster_steps
    std::unique_ptr<std::uint64_t[]> columns;  // a bit for every column with a black pixel
};

// Takes the store's arrays if it has none yet; false when there is not enough memory,
// and the raster goes through its runs for every strip.
bool allocate_raster_rows(raster_rows& store);
