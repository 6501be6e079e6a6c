// SHIFT, CLIP, XREFLECT, YREFLECT, XYEXCHANGE and ENLARGE on the run-length cells.
#include "raster_geometry.h"

#include <algorithm>
#include <cstring>

#include "raster_rows.h"

using outcome = raster_outcome;

// Moves count cells from cell from to cell to; the two ranges may overlap.
static void move_cells(std::int32_t* cells, std::int32_t from, std::int32_t to, std::int32_t count)
{
    if (count > 0 && from != to)
        std::memmove(cells + to, cells + from, static_cast<std::size_t>(count) * sizeof(std::int32_t));
}

// Counts the stored columns from the raster's left edge: x_offset moves there and
// min_x becomes 0, so that x_offset is a coordinate of the raster itself.
static void rebase_columns(raster_store& store)
{
    std::int32_t* cells = store.raster_cells.get();
    std::int32_t min_x = store.min_x;
    for (std::int32_t k = 1; k < store.cell_count; ++k)
        if (cells[k] < 0 && cells[k + 1] >= 0) {
            cells[k + 1] -= min_x;
            cells[k + 2] -= min_x;
        }
    store.x_offset += min_x;
    store.max_x -= min_x;
    store.min_x = 0;
}

raster_outcome shift_raster(raster_store& store, std::int32_t dx, std::int32_t dy)
{
    if (raster_empty(store))
        return outcome::done;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x + dx;
    std::int64_t width = static_cast<std::int64_t>(store.max_x) - store.min_x;
    std::int64_t max_y = static_cast<std::int64_t>(store.max_y) + dy;
    std::int64_t min_y = static_cast<std::int64_t>(store.min_y) + dy;
    if (!bounds_fit(left, 0, width, max_y, min_y))
        return outcome::too_large;
    if (!bounds_fit(static_cast<std::int64_t>(store.x_offset) + dx, store.min_x, store.max_x, max_y, min_y))
        rebase_columns(store);
    store.x_offset += dx;
    store.max_y = static_cast<std::int32_t>(max_y);
    store.min_y = static_cast<std::int32_t>(min_y);
    return outcome::done;
}

// The clipped raster is rebuilt over the cells it is read from: a row never takes
// more cells than it had, so the writing stays behind the reading, and the only cell
// written before it is read, the header that follows a row, is read first.
raster_outcome clip_raster(raster_store& store, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h)
{
    if (raster_empty(store))
        return outcome::done;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t top = store.max_y;
    std::int64_t bottom = store.min_y;
    std::int64_t keep_left = std::max<std::int64_t>(left, x);
    std::int64_t keep_right = std::min<std::int64_t>(right, static_cast<std::int64_t>(x) + w);
    std::int64_t keep_top = std::min<std::int64_t>(top, y);
    std::int64_t keep_bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(y) - h);
    if (keep_left >= keep_right || keep_bottom >= keep_top) {
        store.max_x = 0;
        return outcome::done;
    }
    if (keep_left == left && keep_right == right && keep_top == top && keep_bottom == bottom)
        return outcome::done;

    std::int32_t* cells = store.raster_cells.get();
    std::int64_t dropped_left = keep_left - left;
    std::int64_t first_column = keep_left - store.x_offset;    // kept stored columns
    std::int64_t end_column = keep_right - store.x_offset;
    std::int32_t x_offset = static_cast<std::int32_t>(store.x_offset + dropped_left);

    // Skip the rows above the rectangle.
    std::int32_t header = 1;
    std::int64_t rows = group_rows(cells[header]);
    std::int64_t skip = top - keep_top;
    while (skip >= rows) {
        skip -= rows;
        header = group_end(cells, header);
        rows = group_rows(cells[header]);
    }
    rows -= skip;

    begin_rows(store, static_cast<std::int32_t>(keep_top));
    run_writer out(store, 0, INT32_MAX);
    for (std::int64_t rows_left = keep_top - keep_bottom;;) {
        std::int64_t n = std::min(rows, rows_left);
        run_reader in(cells, header);
        while (in.read()) {
            std::int64_t a = std::max(in.start, first_column);
            std::int64_t b = std::min(in.end, end_column);
            if (a < b)
                out.add(a - dropped_left, b - dropped_left);
        }
        std::int32_t next = cells[in.next];
        out.finish_row(n);
        rows_left -= n;
        if (rows_left == 0 || next == -1)
            break;
        header = in.next;
        rows = group_rows(next);
    }
    finish_rows(store);
    store.x_offset = x_offset;
    return outcome::done;
}

raster_outcome xreflect_raster(raster_store& store)
{
    if (raster_empty(store))
        return outcome::done;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t width = static_cast<std::int64_t>(store.max_x) - store.min_x;
    if (!bounds_fit(-right, 0, width, store.max_y, store.min_y))
        return outcome::too_large;
    std::int32_t* cells = store.raster_cells.get();
    for (std::int32_t header = 1; cells[header] != -1;) {
        std::int32_t end = group_end(cells, header);
        if (end > header + 1) {
            // Each pair becomes (gap, length); the row's first cell becomes the white
            // width right of its last run, and reversing the rest reads the row from
            // the right: that width, last length, last gap, ..., first length.
            std::int32_t run_end = 0;
            for (std::int32_t k = header + 1; k < end; k += 2) {
                run_end += cells[k + 1];
                cells[k + 1] -= cells[k];
            }
            cells[header + 1] = store.max_x - run_end;
            std::reverse(cells + header + 2, cells + end);
            for (std::int32_t k = header + 1; k < end; k += 2)
                cells[k + 1] += cells[k];
        }
        header = end;
    }
    store.x_offset = static_cast<std::int32_t>(-right);
    store.max_x = static_cast<std::int32_t>(width);
    store.min_x = 0;
    return outcome::done;
}

// The groups are moved up against the saved raster and copied back from the last one
// down, each to the bottom of the free cells. When a group would reach into the
// groups still to be copied, those are moved up first, which leaves exactly the free
// cells the raster started with; a group longer than that has no room, except the
// topmost, which is copied last and may overlap itself.
raster_outcome yreflect_raster(raster_store& store)
{
    if (raster_empty(store))
        return outcome::done;
    std::int64_t max_y = -static_cast<std::int64_t>(store.min_y);
    std::int64_t min_y = -static_cast<std::int64_t>(store.max_y);
    if (!bounds_fit(store.x_offset, store.min_x, store.max_x, max_y, min_y))
        return outcome::too_large;
    std::int32_t* cells = store.raster_cells.get();
    std::int32_t top = store.global_start;         // the source ends in cell top - 1
    std::int32_t group_cells = store.cell_count - 1;
    std::int32_t free_cells = top - store.cell_count;
    std::int32_t first = top - group_cells;         // the source still to be copied:
    std::int32_t last = top - 1;                    // cells first .. last
    move_cells(cells, 1, first, group_cells);
    std::int32_t out = 1;
    while (last >= first) {
        std::int32_t header = last;
        while (cells[header] >= 0)
            --header;
        std::int32_t length = last - header + 1;
        if (header != first && out + length > first) {
            std::int32_t shift = top - 1 - last;
            move_cells(cells, first, first + shift, last - first + 1);
            first += shift;
            last += shift;
            header += shift;
            if (length > free_cells)
                return out_of_room(store);
        }
        move_cells(cells, header, out, length);
        out += length;
        last = header - 1;
    }
    cells[out] = -1;
    store.cell_count = out;
    store.max_y = static_cast<std::int32_t>(max_y);
    store.min_y = static_cast<std::int32_t>(min_y);
    return outcome::done;
}

// The source rows go to the top of the free cells, each group as its runs from the
// right in mirrored columns (m = max_x - 1 - column: 0 for the rightmost column) with
// its header last:
//   me_1, ms_1, ..., me_p, ms_p, header       (run 1 the leftmost, ms < me)
// so that reading downwards from the top meets the bottom group first and, in each
// group, its header and then its runs in the order the result rows reach them. Result
// row k is the source column m = k read across the groups from the bottom up. Every
// pass drops the runs that the columns have left behind and packs what is left against
// the saved raster, so the cells freed go to the result; it also finds the next column
// at which any group changes colour, and all result rows up to there are equal.
raster_outcome xyexchange_raster(raster_store& store)
{
    if (raster_empty(store))
        return outcome::done;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t height = static_cast<std::int64_t>(store.max_y) - store.min_y;
    if (!bounds_fit(store.min_y, 0, height, right, left))
        return outcome::too_large;
    std::int32_t top = store.global_start;
    if (top - store.cell_count < 4)
        return out_of_room(store);

    std::int32_t* cells = store.raster_cells.get();
    std::int32_t max_x = store.max_x;
    for (std::int32_t header = 1; cells[header] != -1;) {
        std::int32_t value = cells[header];
        std::int32_t k = header + 1;
        std::int32_t w = header;
        std::int32_t end = 0;
        for (bool first = true; cells[k] >= 0; k += 2, w += 2, first = false) {
            std::int32_t start = first ? cells[k] : end + cells[k];
            end = first ? cells[k + 1] : end + cells[k + 1];
            cells[w] = max_x - start;
            cells[w + 1] = max_x - end;
        }
        cells[w] = value;
        header = k;
    }
    std::int32_t group_cells = store.cell_count - 1;
    std::int32_t low = top - group_cells;           // the lowest source cell
    move_cells(cells, 1, low, group_cells);

    std::int64_t width = static_cast<std::int64_t>(store.max_x) - store.min_x;
    std::int32_t x_offset = store.min_y;
    begin_rows(store, static_cast<std::int32_t>(right));
    for (std::int64_t k = 0; k < width;) {
        run_writer out(store, 4, low);
        std::int64_t next = width;
        std::int64_t column = 0;                    // of the result row
        std::int32_t read = top - 1;
        std::int32_t write = top - 1;
        std::int32_t white_header = -1;             // the last group written, if it has no runs
        while (read >= low) {
            std::int32_t value = cells[read--];
            std::int64_t n = group_rows(value);
            std::int32_t slot = write--;
            bool runs = false;
            bool black = false;
            while (read >= low && cells[read] >= 0) {
                std::int32_t ms = cells[read];
                std::int32_t me = cells[read - 1];
                read -= 2;
                if (!runs) {
                    if (me <= k)
                        continue;           // the columns have passed this run
                    runs = true;
                    black = ms <= k;
                    next = std::min<std::int64_t>(next, black ? me : ms);
                }
                cells[write] = ms;
                cells[write - 1] = me;
                write -= 2;
            }
            if (!runs && white_header >= 0) {
                cells[white_header] = static_cast<std::int32_t>(cells[white_header] - n);
                write = slot;
            } else {
                cells[slot] = value;
                white_header = runs ? -1 : slot;
            }
            if (black && !out.add(column, column + n))
                return out_of_room(store);
            column += n;
        }
        low = write + 1;
        out.limit = low;
        if (!out.finish_row(next - k))
            return out_of_room(store);
        k = next;
    }
    finish_rows(store);
    store.x_offset = x_offset;
    return outcome::done;
}

// The columns are counted from the left edge on the way, so that only coordinates of
// the result itself are formed.
raster_outcome enlarge_raster(raster_store& store, std::int32_t a, std::int32_t b)
{
    if (raster_empty(store) || (a == 1 && b == 1))
        return outcome::done;
    std::int64_t left = (static_cast<std::int64_t>(store.x_offset) + store.min_x) * a;
    std::int64_t width = (static_cast<std::int64_t>(store.max_x) - store.min_x) * a;
    std::int64_t max_y = static_cast<std::int64_t>(store.max_y) * b;
    std::int64_t min_y = static_cast<std::int64_t>(store.min_y) * b;
    if (!bounds_fit(left, 0, width, max_y, min_y))
        return outcome::too_large;
    std::int32_t* cells = store.raster_cells.get();
    std::int64_t min_x = store.min_x;
    for (std::int32_t k = 1; k < store.cell_count; ++k) {
        std::int64_t cell = cells[k];
        if (cell < 0) {
            cells[k] = static_cast<std::int32_t>(-(b * group_rows(cells[k]) + 1));
        } else {
            bool first_pair = cells[k - 1] < 0 || (k >= 2 && cells[k - 2] < 0);
            cells[k] = static_cast<std::int32_t>((first_pair ? cell - min_x : cell) * a);
        }
    }
    store.x_offset = static_cast<std::int32_t>(left);
    store.min_x = 0;
    store.max_x = static_cast<std::int32_t>(width);
    store.max_y = static_cast<std::int32_t>(max_y);
    store.min_y = static_cast<std::int32_t>(min_y);
    return outcome::done;
}
