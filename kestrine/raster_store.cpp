// The raster store: allocation, lifting the current raster out of the way, and the
// row-by-row rebuilding that every raster command uses.
#include "raster_store.h"

#include <algorithm>
#include <new>

// Checks max_row against smallest_store and largest_max_row, then takes max_row + 1 + spare_cells
// cells without throwing; a failed allocation gives false.
bool allocate_store(raster_store& store, std::int32_t max_row)
{
    if (max_row < smallest_store || max_row > largest_max_row)
        return false;
    const std::size_t cells = static_cast<std::size_t>(max_row) + 1 + spare_cells;
    store.raster_cells.reset(new (std::nothrow) std::int32_t[cells]);
    if (!store.raster_cells)
        return false;
    // The spare cells hold -1, so a read one cell past a group's end sees a negative value and
    // stops there.
    std::fill_n(store.raster_cells.get() + max_row + 1, spare_cells, -1);
    store.max_row = max_row;
    // The end mark of the saved raster: with global_start = max_row it occupies no groups, which
    // is what global_width = 0 means.
    store.raster_cells[max_row] = -1;
    store.cell_count = 0;
    store.max_x = 0;
    store.min_x = 0;
    store.x_offset = 0;
    store.max_y = 0;
    store.min_y = 0;
    store.global_start = max_row;
    store.global_width = 0;
    store.global_x_offset = 0;
    store.global_max_y = 0;
    store.global_min_y = 0;
    store.row_slot = 0;
    store.group_start = 0;
    store.row_end = 0;
    return true;
}

static bool fits_32(std::int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

bool bounds_fit(std::int64_t x_offset, std::int64_t min_x, std::int64_t max_x,
                std::int64_t max_y, std::int64_t min_y)
{
    if (!fits_32(x_offset) || !fits_32(max_y) || !fits_32(min_y))
        return false;
    if (min_x < 0 || max_x < min_x || max_x > INT32_MAX)
        return false;
    // The edges are summed in 64 bits: x_offset = 2147483000 with max_x = 1000 gives a right edge
    // of 2147484000, above largest_coordinate, so the result is false.
    std::int64_t left = x_offset + min_x;
    std::int64_t right = x_offset + max_x;
    return left >= -largest_coordinate && right <= largest_coordinate
        && min_y >= -largest_coordinate && max_y <= largest_coordinate
        && max_y - min_y <= largest_coordinate;
}

bool raster_bounds_fit(const raster_store& store)
{
    return bounds_fit(store.x_offset, store.min_x, store.max_x, store.max_y, store.min_y);
}

// Copies cells 1 .. cell_count up so that the end cell lands in end_cell, from the top
// down so that no cell is overwritten before it is read, taking min_x off the first
// pair of every row on the way.
static std::int32_t lift_to(raster_store& store, std::int32_t end_cell, bool raise,
                            std::int32_t upper_edge)
{
    std::int32_t* cells = store.raster_cells.get();
    // Requiring cell_count + 1 < end_cell makes shift at least 2, which leaves a free cell before
    // start for the white header written below.
    if (store.cell_count + 1 >= end_cell)
        return -1;
    std::int32_t shift = end_cell - store.cell_count;
    std::int32_t min_x = store.min_x;
    std::int32_t start = 1 + shift;
    // copy_backward moves the overlapping range upwards without overwriting unread cells; e.g.
    // cell_count 10 and end_cell 100 move cells 1..10 to 91..100, so start is 91.
    std::copy_backward(cells + 1, cells + store.cell_count + 1, cells + end_cell + 1);
    if (min_x != 0) {
        // The first pair of every row group, after its header.
        for (std::int32_t k = start; cells[k] != -1;) {
            ++k;
            if (cells[k] >= 0) {
                cells[k] -= min_x;
                cells[k + 1] -= min_x;
            }
            while (cells[k] >= 0)
                k += 2;
        }
    }
    // Each pixel keeps its x: with min_x 3, x_offset 10 and max_x 8, column 3 becomes column 0 at
    // x 13, and max_x becomes 5.
    store.x_offset += min_x;
    store.max_x -= min_x;
    store.min_x = 0;
    if (raise && upper_edge > store.max_y) {
        std::int64_t white_rows = static_cast<std::int64_t>(upper_edge) - store.max_y;
        --start;
        // For max_y 5 and upper_edge 8 this writes -4, a group of 3 white rows.
        cells[start] = static_cast<std::int32_t>(-(white_rows + 1));
        store.max_y = upper_edge;
    }
    return start;
}

std::int32_t lift_raster(raster_store& store)
{
    return lift_to(store, store.global_start, false, 0);
}

std::int32_t lift_raster(raster_store& store, std::int32_t upper_edge)
{
    return lift_to(store, store.global_start, true, upper_edge);
}

std::int32_t lift_raster_from(raster_store& store, std::int32_t from)
{
    std::int32_t* cells = store.raster_cells.get();
    std::copy_backward(cells + from, cells + store.cell_count + 1, cells + store.global_start + 1);
    return from + (store.global_start - store.cell_count);
}

std::int32_t lift_raster_below(raster_store& store, std::int32_t end_cell)
{
    return lift_to(store, end_cell, false, 0);
}

void begin_rows(raster_store& store, std::int32_t upper_edge)
{
    std::int32_t* cells = store.raster_cells.get();
    // Cell 0 is an imaginary one-row white group and row_slot is 1; white top rows equal it in
    // end_row and are counted into cell 0.
    cells[0] = -2;
    cells[1] = -1;
    store.cell_count = 1;
    store.max_x = 0;
    store.min_x = 0;
    store.max_y = upper_edge;
    store.min_y = upper_edge;
    store.row_slot = 1;
    store.group_start = 0;
    store.row_end = 0;
}

void finish_rows(raster_store& store)
{
    if (store.max_x == 0)
        return;
    std::int32_t* cells = store.raster_cells.get();
    // The rows counted in cell 0 beyond its own imaginary one are white rows on top.
    store.max_y = static_cast<std::int32_t>(static_cast<std::int64_t>(store.max_y) + 2 + cells[0]);
    std::int32_t last = store.group_start;
    // A last group with no pairs is white rows at the bottom: it is cut and min_y raised by its
    // rows.
    if (last == store.cell_count - 1) {
        std::int64_t n = -static_cast<std::int64_t>(cells[last]) - 1;
        store.cell_count = last;
        cells[last] = -1;
        store.min_y = static_cast<std::int32_t>(store.min_y + n);
    }
}
