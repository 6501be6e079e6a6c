// REDUCE and CLEAN on the run-length cells.
#include "raster_filters.h"

#include <algorithm>

#include "raster_rows.h"

using outcome = raster_outcome;

namespace {

std::int64_t floor_div(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    return q * d > n ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    return q * d < n ? q + 1 : q;
}

// REDUCE's counts for one row of blocks, per block column k, in the work area:
//   block   the black pixels of the block
//   below   the black pixels of the row under the block (b even)
//   right   the black pixels of the column right of the block, in the block's rows (a even)
//   corner  the pixel right of the row under the block (a and b even)
// A count takes two cells (low and high 32 bits) when a block may hold more black
// pixels than one cell does.
enum count_field { block_field = 0, below_field = 1, right_field = 2, corner_field = 3 };

struct block_counts {
    std::int32_t* cells;
    std::int64_t base;       // the lowest cell of the work area
    std::int64_t columns;
    int fields;
    bool wide;

    std::int64_t cell_of(std::int64_t k, int field) const
    {
        return base + (k * fields + field) * (wide ? 2 : 1);
    }

    std::int64_t get(std::int64_t k, int field) const
    {
        std::int64_t i = cell_of(k, field);
        if (!wide)
            return cells[i];
        return static_cast<std::int64_t>(cells[i + 1]) * 4294967296
             + static_cast<std::uint32_t>(cells[i]);
    }

    void add(std::int64_t k, int field, std::int64_t v) const
    {
        std::int64_t i = cell_of(k, field);
        if (!wide) {
            cells[i] += static_cast<std::int32_t>(v);
            return;
        }
        std::int64_t sum = get(k, field) + v;
        cells[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
        cells[i + 1] = static_cast<std::int32_t>(sum >> 32);
    }

    void clear() const
    {
        std::fill(cells + base, cells + cell_of(columns, 0), 0);
    }
};

// The rows of the lifted raster, counted from the aligned upper edge: the group in
// cell header holds the rows first .. first + rows - 1; rows above the first group
// are white, and so are the rows after the end cell.
struct group_cursor {
    const std::int32_t* cells;
    std::int32_t header;
    std::int64_t first;
    std::int64_t rows;

    bool at_end() const { return cells[header] == -1; }
    std::int64_t end() const { return first + rows; }
    void advance()
    {
        header = group_end(cells, header);
        first += rows;
        rows = group_rows(cells[header]);
    }
};

struct reduce_grid {
    std::int64_t a;
    std::int64_t b;
    std::int64_t offset;     // aligned column of lifted stored column 0
    block_counts counts;

    // Adds the row of the group in cell header, m times, to the block or the below
    // counts (and the right or the corner counts).
    void add_row(const std::int32_t* cells, std::int32_t header, std::int64_t m, bool below) const
    {
        const block_counts& c = counts;
        run_reader in(cells, header);
        while (in.read()) {
            std::int64_t s = in.start + offset;
            std::int64_t e = in.end + offset;
            for (std::int64_t k = s / a; k <= (e - 1) / a; ++k) {
                std::int64_t overlap = std::min(e, a * (k + 1)) - std::max(s, a * k);
                c.add(k, below ? below_field : block_field, m * overlap);
            }
            if (a % 2 == 0)
                for (std::int64_t j = std::max<std::int64_t>(1, ceil_div(s, a)); j <= (e - 1) / a; ++j)
                    c.add(j - 1, below ? corner_field : right_field, m);
        }
    }

    bool black(std::int64_t k) const
    {
        std::int64_t c = counts.get(k, block_field);
        if (2 * c != a * b)
            return 2 * c > a * b;
        bool a_even = a % 2 == 0;
        bool b_even = b % 2 == 0;
        std::int64_t window = c;
        if (b_even)
            window += counts.get(k, below_field);
        if (a_even)
            window += counts.get(k, right_field);
        if (a_even && b_even)
            window += counts.get(k, corner_field);
        return 2 * window > (a + (a_even ? 1 : 0)) * (b + (b_even ? 1 : 0));
    }
};

}  // namespace

// The raster is lifted below the work area, columns counted from its left edge; the
// alignment to the grid is kept as the offset of that edge in its block (and, for the
// rows, as white rows above the first group), so no coordinate beyond the raster's own
// is ever formed. A row of blocks that lies inside one group, together with the row
// under it, gives the same result row as the following ones inside that group: they
// are written at once.
raster_outcome reduce_raster(raster_store& store, std::int32_t a, std::int32_t b)
{
    if (raster_empty(store) || (a == 1 && b == 1))
        return outcome::done;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t aligned_left = floor_div(left, a) * a;
    std::int64_t columns = ceil_div(right - aligned_left, a) + 1;
    bool a_even = a % 2 == 0;
    bool b_even = b % 2 == 0;
    int fields = a_even ? 4 : 2;
    bool wide = static_cast<std::int64_t>(a) * b > INT32_MAX;
    std::int64_t area = columns * fields * (wide ? 2 : 1);
    std::int64_t area_low = static_cast<std::int64_t>(store.global_start) - area + 1;
    if (area_low - 1 <= static_cast<std::int64_t>(store.cell_count) + 1)
        return out_of_room(store);
    std::int32_t start = lift_raster_below(store, static_cast<std::int32_t>(area_low - 1));
    if (start < 0)
        return out_of_room(store);

    std::int32_t* cells = store.raster_cells.get();
    std::int64_t aligned_top = ceil_div(store.max_y, b) * b;
    std::int64_t block_rows = aligned_top / b - floor_div(store.min_y, b);
    reduce_grid grid{a, b, left - aligned_left, block_counts{cells, area_low, columns, fields, wide}};
    group_cursor cursor{cells, start, aligned_top - store.max_y, group_rows(cells[start])};
    std::int32_t x_offset = static_cast<std::int32_t>(aligned_left / a);
    begin_rows(store, static_cast<std::int32_t>(aligned_top / b));

    std::int64_t below = b_even ? 1 : 0;
    for (std::int64_t row = 0, done_rows = 0; done_rows < block_rows;) {
        std::int64_t repeat = 1;
        if (!cursor.at_end() && cursor.first <= row && cursor.end() >= row + b + below)
            repeat = std::min((cursor.end() - below - row) / b, block_rows - done_rows);
        grid.counts.clear();
        for (std::int64_t pos = row; pos < row + b && !cursor.at_end();) {
            if (pos < cursor.first) {
                pos = std::min(cursor.first, row + b);
                continue;
            }
            std::int64_t m = std::min(cursor.end(), row + b) - pos;
            grid.add_row(cells, cursor.header, m, false);
            pos += m;
            if (pos == cursor.end())
                cursor.advance();
        }
        if (below && !cursor.at_end() && cursor.first <= row + b)
            grid.add_row(cells, cursor.header, 1, true);

        run_writer out(store, 4, cursor.header);
        for (std::int64_t k = 0; k < columns; ++k)
            if (grid.black(k) && !out.add(k, k + 1))
                return out_of_room(store);
        if (!out.finish_row(repeat))
            return out_of_room(store);
        done_rows += repeat;
        row += repeat * b;
        while (!cursor.at_end() && cursor.end() <= row)
            cursor.advance();
    }
    finish_rows(store);
    store.x_offset = x_offset;
    return outcome::done;
}

namespace {

// Answers, for columns that never move left, whether a row has any or only black
// pixels in a stretch of columns.
struct row_probe {
    run_reader runs;
    bool more;

    // The row of the group in cell header; none (white) when that is the end cell.
    row_probe(const std::int32_t* cells, std::int32_t header) : runs(cells, header)
    {
        more = cells[header] != -1 && runs.read();
    }

    void skip_to(std::int64_t x)
    {
        while (more && runs.end <= x)
            more = runs.read();
    }

    bool any_black(std::int64_t x0, std::int64_t x1)
    {
        skip_to(x0);
        return more && runs.start < x1;
    }

    bool all_black(std::int64_t x0, std::int64_t x1)
    {
        skip_to(x0);
        return more && runs.start <= x0 && runs.end >= x1;
    }
};

}  // namespace

// The rows are rebuilt from the top, each single row judged against the row above as
// it has been rebuilt already (the previous group written) and the row below as it
// was. The row above may be used cleaned: a pixel that can change never has a
// neighbour above that changes, because the two changes would need opposite pixels
// in the row between. A group of two or more equal rows never changes. The rebuilt
// rows never take more cells than they had, so the writing stays behind the reading.
raster_outcome clean_raster(raster_store& store)
{
    if (raster_empty(store))
        return outcome::done;
    std::int32_t header = lift_raster(store);
    if (header < 0)
        return out_of_room(store);
    std::int32_t* cells = store.raster_cells.get();
    std::int32_t x_offset = store.x_offset;
    begin_rows(store, store.max_y);
    run_writer out(store, 0, INT32_MAX);
    while (cells[header] != -1) {
        std::int64_t n = group_rows(cells[header]);
        std::int32_t next = group_end(cells, header);
        run_reader row(cells, header);
        if (n >= 2) {
            while (row.read())
                out.add(row.start, row.end);
        } else {
            row_probe above(cells, store.group_start);
            row_probe below(cells, next);
            std::int64_t previous_end = -1;
            while (row.read()) {
                std::int64_t s = row.start;
                std::int64_t e = row.end;
                if (previous_end >= 0 && s - previous_end == 1) {
                    std::int64_t c = previous_end;
                    if (above.all_black(c - 1, c + 2) && below.all_black(c - 1, c + 2))
                        out.add(c, c + 1);
                }
                bool stray = e - s == 1 && !above.any_black(s - 1, s + 2) && !below.any_black(s - 1, s + 2);
                if (!stray)
                    out.add(s, e);
                previous_end = e;
            }
        }
        out.finish_row(n);
        header = next;
    }
    finish_rows(store);
    store.x_offset = x_offset;
    return outcome::done;
}
