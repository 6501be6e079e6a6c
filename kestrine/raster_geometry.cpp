// SHIFT, CLIP, XREFLECT, YREFLECT, XYEXCHANGE and ENLARGE on the run-length cells.
#include "raster_geometry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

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

namespace {

// The groups of the source, numbered from the bottom, as bits: 1 for a group that is
// black in the column being read. Beside the words, one summary bit per word tells
// whether it has a bit set and one whether it has a bit clear, so that the next group
// of either colour is found in a few words however many groups there are.
struct group_colours {
    std::vector<std::uint64_t> words;
    std::vector<std::uint64_t> any_black;
    std::vector<std::uint64_t> any_white;

    // Groups 0 .. count - 1, all white; the bits past them stay white, so that every
    // black stretch ends at a white bit.
    explicit group_colours(std::size_t count)
        : words(count / 64 + 1), any_black((words.size() + 63) / 64), any_white(any_black.size())
    {
        for (std::size_t w = 0; w < words.size(); ++w)
            any_white[w / 64] |= std::uint64_t{1} << (w % 64);
    }

    void flip(std::size_t group)
    {
        std::size_t w = group / 64;
        words[w] ^= std::uint64_t{1} << (group % 64);
        std::uint64_t bit = std::uint64_t{1} << (w % 64);
        any_black[w / 64] = words[w] != 0 ? any_black[w / 64] | bit : any_black[w / 64] & ~bit;
        any_white[w / 64] = ~words[w] != 0 ? any_white[w / 64] | bit : any_white[w / 64] & ~bit;
    }

    // The first group from group on of that colour; SIZE_MAX when there is none.
    std::size_t next(std::size_t group, bool black) const
    {
        std::size_t w = group / 64;
        std::uint64_t word = (black ? words[w] : ~words[w]) & (~std::uint64_t{0} << (group % 64));
        if (word == 0) {
            const std::vector<std::uint64_t>& summary = black ? any_black : any_white;
            std::size_t s = (w + 1) / 64;
            std::uint64_t bits = s < summary.size() ? summary[s] & (~std::uint64_t{0} << ((w + 1) % 64)) : 0;
            while (bits == 0) {
                if (++s >= summary.size())
                    return SIZE_MAX;
                bits = summary[s];
            }
            w = s * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            word = black ? words[w] : ~words[w];
        }
        return w * 64 + static_cast<std::size_t>(std::countr_zero(word));
    }
};

}  // namespace

// Result row m is the source column max_x - 1 - m read across the groups from the
// bottom up, so the source runs are taken as ranges [ms, me) of m, and every edge of a
// run flips its group's colour. A sweep over the edges sorted by m keeps the colours
// of the groups; between two edges the result rows are equal and are written once,
// each stretch of black groups as one run of their rows added.
//
// The room: the result is written from cell 1 up, and the cells it may reach are those
// below the source rows still to be read, as if those lay packed against the saved
// raster: before a row, the runs not yet passed (me beyond the row before) with a
// header for every group that has some and one for each stretch of groups that have
// none; for the end of a row, the same without the runs that end at it. A row whose
// runs come within 4 cells of that has no room. The source itself is held aside, in
// memory taken for the command and bounded by its cells.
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

    // The groups from the bottom up: their first rows as result columns, their runs
    // left to be passed, and the edges, each as m, group and whether the run ends there.
    const std::int32_t* cells = store.raster_cells.get();
    std::int32_t max_x = store.max_x;
    std::vector<std::int32_t> headers;
    std::size_t run_count = 0;
    for (std::int32_t header = 1; cells[header] != -1;) {
        headers.push_back(header);
        std::int32_t end = group_end(cells, header);
        run_count += static_cast<std::size_t>((end - header - 1) / 2);
        header = end;
    }
    std::size_t groups = headers.size();
    std::vector<std::int64_t> column(groups + 1);
    std::vector<std::int32_t> runs_left(groups);
    std::vector<std::uint64_t> edges;
    edges.reserve(2 * run_count);
    auto edge = [](std::int64_t m, std::size_t group, bool run_end) {
        return static_cast<std::uint64_t>(m) << 32 | static_cast<std::uint64_t>(group) << 1
             | (run_end ? 1u : 0u);
    };
    column[0] = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        std::int32_t header = headers[groups - 1 - g];
        column[g + 1] = column[g] + group_rows(cells[header]);
        run_reader in(cells, header);
        while (in.read()) {
            edges.push_back(edge(max_x - in.end, g, false));
            edges.push_back(edge(max_x - in.start, g, true));
            ++runs_left[g];
        }
    }
    std::sort(edges.begin(), edges.end());

    // The source cells still to be read: two per run not passed, and the headers.
    std::int64_t source_runs = static_cast<std::int64_t>(run_count);
    std::int64_t source_headers = 0;
    for (std::size_t g = 0; g < groups; ++g)
        if (runs_left[g] > 0 || g == 0 || runs_left[g - 1] > 0)
            ++source_headers;

    group_colours black(groups);
    std::int64_t width = static_cast<std::int64_t>(store.max_x) - store.min_x;
    std::int32_t x_offset = store.min_y;
    std::int32_t low = top - (store.cell_count - 1);     // the lowest source cell
    begin_rows(store, static_cast<std::int32_t>(right));
    std::size_t e = 0;
    for (std::int64_t k = 0; k < width;) {
        for (; e < edges.size() && static_cast<std::int64_t>(edges[e] >> 32) == k; ++e) {
            std::size_t g = static_cast<std::size_t>(edges[e] >> 1 & 0x7fffffff);
            black.flip(g);
            if ((edges[e] & 1) != 0) {
                --source_runs;
                if (--runs_left[g] == 0) {
                    // The group joins the stretches of groups without runs beside it.
                    if (g > 0 && runs_left[g - 1] == 0)
                        --source_headers;
                    if (g + 1 < groups && runs_left[g + 1] == 0)
                        --source_headers;
                }
            }
        }
        run_writer out(store, 4, low);
        for (std::size_t s = black.next(0, true); s < groups; s = black.next(s, true)) {
            std::size_t t = black.next(s, false);
            if (!out.add(column[s], column[t]))
                return out_of_room(store);
            s = t;
        }
        low = static_cast<std::int32_t>(top - (2 * source_runs + source_headers));
        out.limit = low;
        std::int64_t next = e < edges.size() ? std::min<std::int64_t>(edges[e] >> 32, width) : width;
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
