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

// The raster being written as rows of bits, when it is small enough to be held: the
// first strip decodes every row whole into it, and the further strips take their
// columns from there instead of going through the runs again. A row is stride words,
// its first pixel in the top bit of the first word, with at least one white word after
// its last pixel; the first row of the store is the union of the rows (the columns
// with a black pixel). A strip's row is read a whole hex strip wide, so words past the
// last row are there too. The steps are the rows as the first strip took them: a row that
// was decoded with the copies its repeat count made, or white rows taken at once.
inline constexpr std::size_t max_raster_words = std::size_t{1} << 22;
inline constexpr std::size_t raster_words_after = 8;

struct raster_step {
    std::int64_t rows = 0;  // rows alike
    std::int32_t row = 0;   // the decoded row they show, or -1 for white rows
    // The blocks of columns (as raster_rows' block_shift gives them) in which the row
    // differs from the rows of the step before; a strip outside them shows the same.
    std::uint64_t changed = 0;
};

struct raster_rows {
    std::unique_ptr<std::uint64_t[]> bits;  // grown as characters need, at most
    std::size_t bit_words = 0;              //   max_raster_words
    std::unique_ptr<raster_step[]> steps;
    std::size_t step_count = 0;  // room for steps
};

// Makes room for a raster of height rows of stride words each (and the union row);
// false when it is too large to be held or there is not enough memory, and the
// raster goes through its runs for every strip.
bool reserve_raster_rows(raster_rows& store, std::int64_t height, std::int64_t stride);
