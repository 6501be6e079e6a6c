// SAVE, SWAP and BIGPIXEL.
#include "saved_raster.h"

#include <algorithm>
#include <cstring>

#include "raster_rows.h"

static void forget_saved_raster(raster_store& store)
{
    store.global_start = store.max_row;
    store.global_width = 0;
    store.global_x_offset = 0;
    store.global_max_y = 0;
    store.global_min_y = 0;
}

// The current raster is lifted against the saved raster, and the two blocks of cells
// change places by a rotation of the cells they occupy, which needs no room besides;
// the former saved raster then moves down to cell 1.
swap_outcome swap_rasters(raster_store& store)
{
    std::int32_t* cells = store.raster_cells.get();
    bool empty = raster_empty(store);
    if (empty)
        store.cell_count = 0;
    std::int32_t start = store.global_start + 1;   // the lifted raster: start .. global_start
    if (store.global_start - store.cell_count < store.max_row / 10
        || (!empty && (start = lift_raster(store)) < 0)) {
        forget_saved_raster(store);
        store.max_x = 0;
        return swap_outcome{raster_outcome::no_room, 0, 0};
    }
    std::int32_t width = empty ? 0 : store.max_x;  // lifted: min_x is 0
    std::int32_t left = store.x_offset;
    std::int32_t top = store.max_y;
    std::int32_t bottom = store.min_y;

    std::int32_t saved_cells = store.max_row - store.global_start;
    std::int32_t lifted_cells = store.global_start + 1 - start;
    std::rotate(cells + start, cells + store.global_start + 1, cells + store.max_row + 1);
    if (saved_cells > 0 && start != 1)
        std::memmove(cells + 1, cells + start, static_cast<std::size_t>(saved_cells) * sizeof(std::int32_t));
    store.global_start = store.max_row - lifted_cells;
    store.cell_count = saved_cells;
    if (saved_cells > 0) {
        store.max_x = store.global_width;
        store.min_x = 0;
        store.x_offset = store.global_x_offset;
        store.max_y = store.global_max_y;
        store.min_y = store.global_min_y;
    } else {
        store.max_x = 0;
    }
    store.global_width = width;
    store.global_x_offset = left;
    store.global_max_y = top;
    store.global_min_y = bottom;
    if (store.global_start == store.max_row || width == 0) {
        forget_saved_raster(store);
        return swap_outcome{raster_outcome::done, 0, 0};
    }
    return swap_outcome{raster_outcome::done, store.global_start + 1, store.max_row};
}

swap_outcome save_raster(raster_store& store)
{
    store.global_start = store.max_row;
    return swap_rasters(store);
}

// Each row of the current raster, repeated as its group says, gives a band of o rows:
// the saved raster's rows, each with a copy of the saved row at every black column of
// the source row, m columns apart, then o - (the saved raster's height) white rows.
// White rows are kept back until a black row follows, so the white rows after the
// last band are never written.
raster_outcome bigpixel_raster(raster_store& store, std::int32_t m, std::int32_t o)
{
    if (store.global_width == 0) {
        store.max_x = 0;
        return raster_outcome::done;
    }
    if (raster_empty(store))
        return raster_outcome::done;
    std::int64_t saved_width = store.global_width;
    std::int64_t saved_height = static_cast<std::int64_t>(store.global_max_y) - store.global_min_y;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t new_left = m * left + store.global_x_offset;
    std::int64_t new_right = m * (right - 1) + store.global_x_offset + saved_width;
    std::int64_t new_top = o * static_cast<std::int64_t>(store.max_y) + store.global_max_y;
    std::int64_t new_bottom = o * (static_cast<std::int64_t>(store.min_y) + 1) + store.global_min_y;
    if (!bounds_fit(new_left, 0, new_right - new_left, new_top, new_bottom))
        return raster_outcome::too_large;
    std::int32_t source = lift_raster(store);
    if (source < 0)
        return out_of_room(store);

    std::int32_t* cells = store.raster_cells.get();
    std::int32_t saved = store.global_start + 1;
    // One saved row as tall as the band: the bands of equal source rows are all one group.
    bool one_band_row = group_end(cells, saved) == store.max_row && saved_height == o;
    begin_rows(store, static_cast<std::int32_t>(new_top));
    std::int64_t white_rows = 0;        // kept back
    while (cells[source] != -1) {
        std::int64_t n = group_rows(cells[source]);
        std::int32_t next = group_end(cells, source);
        if (next == source + 1) {
            white_rows += n * o;
            source = next;
            continue;
        }
        std::int64_t bands = one_band_row ? 1 : n;
        for (std::int64_t band = 0; band < bands; ++band) {
            for (std::int32_t row = saved; cells[row] != -1; row = group_end(cells, row)) {
                std::int64_t rows = group_rows(cells[row]);
                if (cells[row + 1] < 0) {
                    white_rows += rows;
                    continue;
                }
                run_writer out(store, 5, source);
                if (white_rows > 0)
                    out.finish_row(white_rows);
                white_rows = 0;
                // A saved row that is one run across its whole width joins its copies
                // into one run when they touch.
                bool solid = cells[row + 1] == 0 && cells[row + 2] == saved_width && cells[row + 3] < 0;
                run_reader in(cells, source);
                while (in.read()) {
                    if (solid && m == saved_width) {
                        if (!out.add(m * in.start, m * in.end))
                            return out_of_room(store);
                        continue;
                    }
                    for (std::int64_t c = in.start; c < in.end; ++c) {
                        run_reader copy(cells, row);
                        while (copy.read())
                            if (!out.add(m * c + copy.start, m * c + copy.end))
                                return out_of_room(store);
                    }
                }
                if (!out.finish_row(one_band_row ? rows * n : rows))
                    return out_of_room(store);
            }
            white_rows += o - saved_height;
        }
        source = next;
    }
    finish_rows(store);
    store.x_offset = static_cast<std::int32_t>(new_left);
    return raster_outcome::done;
}
