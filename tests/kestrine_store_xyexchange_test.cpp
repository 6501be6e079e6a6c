// XYEXCHANGE against the way it used to be done, one pass over the source rows per
// column at which any row changes colour, kept here as the reference: on random
// rasters in roomy and in small stores the result must be the same cells with the same
// bounds, and the store must run out of room exactly when the reference does. And a
// raster of thousands of row groups, each changing colour at columns of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kestrine_store_fixture.h"
#include "raster_geometry.h"
#include "raster_rows.h"

namespace {

static void move_cells(std::int32_t* cells, std::int32_t from, std::int32_t to, std::int32_t count)
{
    if (count > 0 && from != to)
        std::memmove(cells + to, cells + from, static_cast<std::size_t>(count) * sizeof(std::int32_t));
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
raster_outcome reference_xyexchange(raster_store& store)
{
    if (raster_empty(store))
        return raster_outcome::done;
    std::int64_t left = static_cast<std::int64_t>(store.x_offset) + store.min_x;
    std::int64_t right = static_cast<std::int64_t>(store.x_offset) + store.max_x;
    std::int64_t height = static_cast<std::int64_t>(store.max_y) - store.min_y;
    if (!bounds_fit(store.min_y, 0, height, right, left))
        return raster_outcome::too_large;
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
    return raster_outcome::done;
}

raster_store copy_of(const raster_store& store)
{
    raster_store c;
    allocate_store(c, store.max_row);
    copy_current_raster(store, c);
    std::copy(store.raster_cells.get(), store.raster_cells.get() + store.max_row + 1, c.raster_cells.get());
    c.global_start = store.global_start;
    c.global_width = store.global_width;
    c.global_x_offset = store.global_x_offset;
    c.global_max_y = store.global_max_y;
    c.global_min_y = store.global_min_y;
    return c;
}

// What differs between the store after the command and after the reference; "" when
// nothing does that means anything (the cells of an empty raster mean nothing).
std::string difference(const raster_store& a, const raster_store& b)
{
    std::ostringstream out;
    auto field = [&](const char* name, std::int64_t x, std::int64_t y) {
        if (x != y)
            out << name << ' ' << x << " against " << y << '\n';
    };
    field("max_x", a.max_x, b.max_x);
    field("global_start", a.global_start, b.global_start);
    if (a.max_x != 0) {
        field("cell_count", a.cell_count, b.cell_count);
        field("min_x", a.min_x, b.min_x);
        field("x_offset", a.x_offset, b.x_offset);
        field("max_y", a.max_y, b.max_y);
        field("min_y", a.min_y, b.min_y);
        if (a.cell_count == b.cell_count)
            for (std::int32_t k = 1; k <= a.cell_count; ++k)
                field("cell", a.raster_cells[k], b.raster_cells[k]);
    }
    for (std::int32_t k = a.global_start; k <= a.max_row; ++k)
        field("saved cell", a.raster_cells[k], b.raster_cells[k]);
    return out.str();
}

struct random_raster {
    std::vector<band> bands;
    std::int64_t top = 0;
};

// Bands of random rows over a few columns, some rows repeated many times.
random_raster make_raster(std::mt19937_64& random)
{
    auto below = [&](std::int64_t n) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n)); };
    random_raster r;
    std::int64_t columns = 1 + below(below(4) == 0 ? 80 : 24);
    std::int64_t rows = 1 + below(below(4) == 0 ? 30 : 12);
    std::int64_t left = below(2001) - 1000;
    int density = static_cast<int>(1 + below(9));
    r.top = below(2001) - 1000;
    std::vector<bool> previous(static_cast<std::size_t>(columns));
    for (std::int64_t k = 0; k < rows; ++k) {
        std::vector<bool> row(static_cast<std::size_t>(columns));
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = below(4) == 0 ? previous[c] : below(10) < density;
        if (below(3) == 0)
            row = previous;
        band b;
        for (std::size_t c = 0; c < row.size();) {
            if (!row[c]) {
                ++c;
                continue;
            }
            std::size_t d = c;
            while (d < row.size() && row[d])
                ++d;
            b.runs.push_back({left + static_cast<std::int64_t>(c), left + static_cast<std::int64_t>(d)});
            c = d;
        }
        b.n = below(8) == 0 ? 1 + below(100000) : 1 + below(3);
        r.bands.push_back(b);
        previous = row;
    }
    return r;
}

// The raster as the bands make it, in a roomy store.
raster_store built(const random_raster& r)
{
    raster_store roomy;
    allocate_store(roomy, largest_max_row);
    put_bands(roomy, r.top, r.bands);
    return roomy;
}

// The raster (not empty) in a store of its own with that many free cells; its
// columns counted from shift columns left of its left edge.
raster_store store_of(const raster_store& roomy, std::int32_t free_cells, std::int32_t shift)
{
    raster_store store;
    allocate_store(store, roomy.cell_count + free_cells);
    copy_current_raster(roomy, store);
    if (shift > 0) {
        std::int32_t* cells = store.raster_cells.get();
        for (std::int32_t k = 1; k < store.cell_count; ++k)
            if (cells[k] < 0 && cells[k + 1] >= 0) {
                cells[k + 1] += shift;
                cells[k + 2] += shift;
            }
        store.min_x += shift;
        store.max_x += shift;
        store.x_offset -= shift;
    }
    return store;
}

}  // namespace

TEST(KestrineStoreXyexchange, SameCellsAndSameOverflowAsThePassPerColumn)
{
    std::mt19937_64 random(20261212);
    int rasters = 0, overflows = 0;
    for (int c = 0; c < 3000; ++c) {
        random_raster r = make_raster(random);
        raster_store probe = built(r);
        if (raster_empty(probe))
            continue;
        ++rasters;
        std::int32_t shift = random() % 3 == 0 ? static_cast<std::int32_t>(random() % 50) : 0;
        // Every store from too small to start with up to a few with room enough.
        for (std::int32_t free_cells = 0, done = 0; done < 3; ++free_cells) {
            raster_store store = store_of(probe, free_cells, shift);
            raster_store reference = copy_of(store);
            raster_outcome expected = reference_xyexchange(reference);
            raster_outcome result = xyexchange_raster(store);
            ASSERT_EQ(result, expected) << "case " << c << ", free cells " << free_cells;
            ASSERT_EQ(difference(store, reference), "") << "case " << c << ", free cells " << free_cells;
            if (result == raster_outcome::no_room) {
                ++overflows;
            } else {
                ++done;
                ASSERT_EQ(normal_form_fault(store), "");
            }
        }
        raster_store roomy = store_of(probe, largest_max_row - probe.cell_count, shift);
        raster_store reference = copy_of(roomy);
        ASSERT_EQ(xyexchange_raster(roomy), reference_xyexchange(reference));
        ASSERT_EQ(difference(roomy, reference), "") << "case " << c;
    }
    EXPECT_GT(rasters, 2500);
    EXPECT_GT(overflows, 10000);
}

// Every group changes colour at columns of its own, so that every result row differs
// from the one before: one pass over the source per column would read the groups
// thousands of times.
TEST(KestrineStoreXyexchange, ThousandsOfGroupsEachWithItsOwnEdges)
{
    std::vector<band> bands;
    for (std::int64_t g = 0; g < 6000; ++g) {
        band b;
        b.runs.push_back({g % 2 == 0 ? g : 6000 + g, g % 2 == 0 ? g + 3 : 6002 + g});
        b.n = 1 + g % 3;
        bands.push_back(b);
    }
    raster_store store;
    allocate_store(store, largest_max_row);
    put_bands(store, 100, bands);
    pixel_set p = raster_pixels(store);
    ASSERT_EQ(xyexchange_raster(store), raster_outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), model_xyexchange(p));
}
