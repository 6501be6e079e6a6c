// Rasters in Kestrine's raster store for the tests: pictures put into the store
// through the rebuilding operations, the pixels read back, a checker of the normal
// form, and an independent model of every raster command on plain sets of pixels.
#pragma once

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pk_packing.h"
#include "raster_store.h"

// Pixels named by their upper-left corners (x, y).
using pixel_set = std::set<std::pair<std::int64_t, std::int64_t>>;

// A picture: rows of '*' (black) and anything else (white), the first pixel of the
// first row with its upper-left corner at (x, y).
inline pixel_set picture(std::int64_t x, std::int64_t y, const std::vector<std::string>& rows)
{
    pixel_set p;
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (std::size_t c = 0; c < rows[k].size(); ++c)
            if (rows[k][c] == '*')
                p.insert({x + static_cast<std::int64_t>(c), y - static_cast<std::int64_t>(k)});
    return p;
}

inline std::string show(const pixel_set& p)
{
    if (p.empty())
        return "(empty)\n";
    std::int64_t x0 = p.begin()->first, x1 = x0, y0 = p.begin()->second, y1 = y0;
    for (auto [x, y] : p) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    std::ostringstream out;
    out << "corner (" << x0 << ", " << y1 << ")\n";
    if (x1 - x0 > 200 || y1 - y0 > 200)
        return out.str() + "(too large to show)\n";
    for (std::int64_t y = y1; y >= y0; --y) {
        out << '|';
        for (std::int64_t x = x0; x <= x1; ++x)
            out << (p.count({x, y}) ? '*' : '.');
        out << "|\n";
    }
    return out.str();
}

// A band of n equal rows: the row's black runs as [start, end) in x.
struct band {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    std::int64_t n = 1;
};

// Builds the current raster from bands, the first with upper edge top, through
// begin_rows, append_run, end_row and finish_rows, as a RASTER list would.
inline void put_bands(raster_store& store, std::int64_t top, const std::vector<band>& bands)
{
    std::int64_t left = INT64_MAX;
    for (const band& b : bands)
        for (auto [s, e] : b.runs)
            left = std::min(left, s);
    if (left == INT64_MAX) {
        store.max_x = 0;
        return;
    }
    begin_rows(store, static_cast<std::int32_t>(top));
    store.x_offset = static_cast<std::int32_t>(left);
    for (const band& b : bands) {
        std::int64_t previous = 0;
        bool first = true;
        for (auto [s, e] : b.runs) {
            if (first)
                append_run(store, static_cast<std::int32_t>(s - left), static_cast<std::int32_t>(e - left));
            else
                append_run(store, static_cast<std::int32_t>(s - previous), static_cast<std::int32_t>(e - previous));
            previous = e;
            first = false;
        }
        end_row(store, static_cast<std::int32_t>(b.n));
    }
    finish_rows(store);
}

inline void put_raster(raster_store& store, const pixel_set& p)
{
    if (p.empty()) {
        store.max_x = 0;
        return;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> rows;    // y -> its xs, ascending
    for (auto [x, y] : p)
        rows[y].push_back(x);
    std::int64_t top = rows.rbegin()->first;
    std::int64_t bottom = rows.begin()->first;
    std::vector<band> bands;
    for (std::int64_t y = top; y >= bottom; --y) {
        band b;
        const std::vector<std::int64_t>& xs = rows[y];
        for (std::size_t i = 0; i < xs.size();) {
            std::size_t j = i + 1;
            while (j < xs.size() && xs[j] == xs[j - 1] + 1)
                ++j;
            b.runs.push_back({xs[i], xs[j - 1] + 1});
            i = j;
        }
        bands.push_back(b);
    }
    put_bands(store, top, bands);
}

// The rows of a raster in cells from first (a header) to the end cell -1.
inline pixel_set read_groups(const std::int32_t* cells, std::int32_t first, std::int64_t x_offset,
                             std::int64_t top)
{
    pixel_set p;
    std::int64_t y = top;
    for (std::int32_t k = first; cells[k] != -1;) {
        std::int64_t n = -static_cast<std::int64_t>(cells[k]) - 1;
        ++k;
        std::vector<std::pair<std::int64_t, std::int64_t>> runs;
        std::int64_t end = 0;
        for (bool first_pair = true; cells[k] >= 0; k += 2, first_pair = false) {
            std::int64_t s = first_pair ? cells[k] : end + cells[k];
            end = first_pair ? cells[k + 1] : end + cells[k + 1];
            runs.push_back({s, end});
        }
        for (std::int64_t r = 0; r < n; ++r, --y)
            for (auto [s, e] : runs)
                for (std::int64_t c = s; c < e; ++c)
                    p.insert({x_offset + c, y});
    }
    return p;
}

inline pixel_set raster_pixels(const raster_store& store)
{
    if (store.max_x == 0)
        return {};
    return read_groups(store.raster_cells.get(), 1, store.x_offset, store.max_y);
}

inline pixel_set saved_pixels(const raster_store& store)
{
    if (store.global_width == 0)
        return {};
    return read_groups(store.raster_cells.get(), store.global_start + 1, store.global_x_offset,
                       store.global_max_y);
}

// What is wrong with the groups in cells first .. end (end holding -1) as a raster in
// normal form with those bounds; "" when nothing is.
inline std::string groups_fault(const std::int32_t* cells, std::int32_t first, std::int32_t end,
                                std::int64_t min_x, std::int64_t max_x, std::int64_t rows)
{
    if (cells[end] != -1)
        return "no end mark";
    std::int64_t lowest = INT64_MAX, highest = 0, total = 0;
    std::vector<std::int32_t> previous;
    bool first_group = true, last_black = false;
    std::int32_t k = first;
    while (k < end) {
        if (cells[k] > -2)
            return "bad header in cell " + std::to_string(k);
        total += -static_cast<std::int64_t>(cells[k]) - 1;
        ++k;
        std::vector<std::int32_t> pairs;
        std::int64_t run_end = 0;
        while (k < end && cells[k] >= 0) {
            std::int32_t a = cells[k], b = cells[k + 1];
            if (b <= a || (!pairs.empty() && a < 1))
                return "bad pair in cell " + std::to_string(k);
            std::int64_t s = pairs.empty() ? a : run_end + a;
            run_end = pairs.empty() ? b : run_end + b;
            if (pairs.empty())
                lowest = std::min(lowest, s);
            pairs.push_back(a);
            pairs.push_back(b);
            k += 2;
        }
        highest = std::max(highest, run_end);
        if (first_group && pairs.empty())
            return "white top group";
        if (!first_group && pairs == previous)
            return "equal adjacent groups at cell " + std::to_string(k);
        first_group = false;
        last_black = !pairs.empty();
        previous = pairs;
    }
    if (k != end)
        return "groups overrun the end";
    if (!last_black)
        return "white bottom group";
    if (lowest != min_x || highest != max_x)
        return "bounds not tight: columns " + std::to_string(lowest) + ".." + std::to_string(highest)
             + " against " + std::to_string(min_x) + ".." + std::to_string(max_x);
    if (total != rows)
        return "rows " + std::to_string(total) + " against " + std::to_string(rows);
    return "";
}

inline std::string normal_form_fault(const raster_store& store)
{
    if (store.max_x == 0)
        return "";
    if (store.cell_count < 2 || store.cell_count > store.global_start)
        return "cell_count " + std::to_string(store.cell_count) + " out of place";
    if (store.min_x < 0)
        return "negative min_x";
    if (!raster_bounds_fit(store))
        return "bounds beyond the limits";
    return groups_fault(store.raster_cells.get(), 1, store.cell_count, store.min_x, store.max_x,
                        static_cast<std::int64_t>(store.max_y) - store.min_y);
}

inline std::string saved_form_fault(const raster_store& store)
{
    if (store.global_width == 0)
        return store.global_start == store.max_row ? "" : "no width but cells";
    if (store.global_start >= store.max_row)
        return "width but no cells";
    return groups_fault(store.raster_cells.get(), store.global_start + 1, store.max_row, 0,
                        store.global_width,
                        static_cast<std::int64_t>(store.global_max_y) - store.global_min_y);
}

// The model: each command on a set of pixels, from its definition.

// Whether a raster with these pixels is within the store's limits: every edge within
// +-largest_coordinate, width and height at most largest_coordinate.
inline bool model_fits(const pixel_set& p)
{
    if (p.empty())
        return true;
    std::int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MIN, bottom = INT64_MAX;
    for (auto [x, y] : p) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::max(top, y);
        bottom = std::min(bottom, y - 1);
    }
    return left >= -largest_coordinate && right <= largest_coordinate && right - left <= largest_coordinate
        && bottom >= -largest_coordinate && top <= largest_coordinate && top - bottom <= largest_coordinate;
}

inline pixel_set model_shift(const pixel_set& p, std::int64_t dx, std::int64_t dy)
{
    pixel_set r;
    for (auto [x, y] : p)
        r.insert({x + dx, y + dy});
    return r;
}

// Pixel (x, y) covers x..x+1 and y-1..y; the rectangle x0..x0+w, y0-h..y0.
inline pixel_set model_clip(const pixel_set& p, std::int64_t x0, std::int64_t y0, std::int64_t w,
                            std::int64_t h)
{
    pixel_set r;
    for (auto [x, y] : p)
        if (x >= x0 && x + 1 <= x0 + w && y <= y0 && y - 1 >= y0 - h)
            r.insert({x, y});
    return r;
}

// x..x+1 goes to -x-1..-x.
inline pixel_set model_xreflect(const pixel_set& p)
{
    pixel_set r;
    for (auto [x, y] : p)
        r.insert({-x - 1, y});
    return r;
}

// y-1..y goes to -y..-y+1.
inline pixel_set model_yreflect(const pixel_set& p)
{
    pixel_set r;
    for (auto [x, y] : p)
        r.insert({x, 1 - y});
    return r;
}

// Columns x..x+1 become rows x..x+1 and rows y-1..y become columns y-1..y.
inline pixel_set model_xyexchange(const pixel_set& p)
{
    pixel_set r;
    for (auto [x, y] : p)
        r.insert({y - 1, x + 1});
    return r;
}

inline pixel_set model_enlarge(const pixel_set& p, std::int64_t a, std::int64_t b)
{
    pixel_set r;
    for (auto [x, y] : p)
        for (std::int64_t i = 0; i < a; ++i)
            for (std::int64_t j = 0; j < b; ++j)
                r.insert({a * x + i, b * y - j});
    return r;
}

inline std::int64_t model_floor_div(std::int64_t n, std::int64_t d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Block (k, l): x from a*k to a*k + a, y from b*l to b*l + b, that is the pixels with
// upper-left corners x in a*k .. a*k + a - 1 and y in b*l + 1 .. b*l + b.
inline pixel_set model_reduce(const pixel_set& p, std::int64_t a, std::int64_t b)
{
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> blocks;
    for (auto [x, y] : p)
        ++blocks[{model_floor_div(x, a), model_floor_div(y - 1, b)}];
    pixel_set r;
    for (auto [block, c] : blocks) {
        auto [k, l] = block;
        bool black = 2 * c > a * b;
        if (2 * c == a * b) {
            std::int64_t wide = a % 2 == 0 ? 1 : 0, deep = b % 2 == 0 ? 1 : 0, window = 0;
            for (std::int64_t x = a * k; x < a * k + a + wide; ++x)
                for (std::int64_t y = b * l + 1 - deep; y <= b * l + b; ++y)
                    window += static_cast<std::int64_t>(p.count({x, y}));
            black = 2 * window > (a + wide) * (b + deep);
        }
        if (black)
            r.insert({k, l + 1});
    }
    return r;
}

inline pixel_set model_clean(const pixel_set& p)
{
    auto at = [&](std::int64_t x, std::int64_t y) { return p.count({x, y}) != 0; };
    auto three = [&](std::int64_t x, std::int64_t y, bool colour) {
        return at(x - 1, y) == colour && at(x, y) == colour && at(x + 1, y) == colour;
    };
    pixel_set r = p;
    std::set<std::pair<std::int64_t, std::int64_t>> candidates;
    for (auto [x, y] : p)
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            candidates.insert({x + dx, y});
    for (auto [x, y] : candidates) {
        bool black = at(x, y);
        if (black && !at(x - 1, y) && !at(x + 1, y) && three(x, y + 1, false) && three(x, y - 1, false))
            r.erase({x, y});
        if (!black && at(x - 1, y) && at(x + 1, y) && three(x, y + 1, true) && three(x, y - 1, true))
            r.insert({x, y});
    }
    return r;
}

inline pixel_set model_bigpixel(const pixel_set& p, const pixel_set& saved, std::int64_t m,
                                std::int64_t o)
{
    pixel_set r;
    for (auto [x, y] : p)
        for (auto [sx, sy] : saved)
            r.insert({m * x + sx, o * y + sy});
    return r;
}

// The rows of the pixels' bounding box, top row first, as a picture.
inline std::vector<std::string> picture_rows(const pixel_set& p)
{
    std::int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MIN, bottom = INT64_MAX;
    for (auto [x, y] : p) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    std::vector<std::string> rows(static_cast<std::size_t>(top - bottom + 1),
                                  std::string(static_cast<std::size_t>(right - left), ' '));
    for (auto [x, y] : p)
        rows[static_cast<std::size_t>(top - y)][static_cast<std::size_t>(x - left)] = '*';
    return rows;
}

// The run counts of a picture of w columns from the top row down, built pixel by
// pixel: runs of one colour across row ends, and for every stretch of n > 1 equal
// rows with a colour change the repeat count -(n - 1) after the run that ends at the
// first change in the stretch's first row, the other rows being left out.
inline std::vector<std::int32_t> model_run_counts(const std::vector<std::string>& rows, bool& turn_on)
{
    std::vector<std::int32_t> counts;
    turn_on = !rows.empty() && rows[0][0] == '*';
    bool colour = turn_on;
    std::int64_t run = 0;
    for (std::size_t k = 0; k < rows.size();) {
        std::size_t n = 1;
        while (k + n < rows.size() && rows[k + n] == rows[k])
            ++n;
        const std::string& row = rows[k];
        bool uniform = row.find_first_not_of(row[0]) == std::string::npos;
        std::size_t copies = uniform ? n : 1;
        std::int64_t repeat = uniform ? 0 : static_cast<std::int64_t>(n) - 1;
        for (std::size_t c = 0; c < copies; ++c)
            for (char pixel : row) {
                bool black = pixel == '*';
                if (black != colour) {
                    counts.push_back(static_cast<std::int32_t>(run));
                    if (repeat > 0)
                        counts.push_back(static_cast<std::int32_t>(-repeat));
                    repeat = 0;
                    colour = black;
                    run = 0;
                }
                ++run;
            }
        k += n;
    }
    counts.push_back(static_cast<std::int32_t>(run));
    return counts;
}

// Whether the tally that make_run_counts gathered on the way is the tally of the n
// entries it left (the counts of each class, and the rest in base and adjust).
inline bool same_tally(const pk_cost_tally& made, const std::int32_t* list, std::int32_t n)
{
    pk_cost_tally t;
    for (std::int32_t i = 0; i < n; ++i)
        tally_entry(t, list[i]);
    return std::equal(std::begin(t.in_class), std::end(t.in_class), std::begin(made.in_class)) &&
           t.base == made.base &&
           std::equal(std::begin(t.adjust), std::end(t.adjust), std::begin(made.adjust));
}

// A fresh store of max_row + 1 cells with the pixels as its current raster.
inline raster_store store_with(const pixel_set& p, std::int32_t max_row = 4000)
{
    raster_store store;
    allocate_store(store, max_row);
    put_raster(store, p);
    return store;
}

// Copies the current raster of from, its cells and its bounds, into store, whose cells
// must hold it; the saved raster of store stays as it was.
inline void copy_current_raster(const raster_store& from, raster_store& store)
{
    std::copy(from.raster_cells.get(), from.raster_cells.get() + from.cell_count + 1,
              store.raster_cells.get());
    store.cell_count = from.cell_count;
    store.max_x = from.max_x;
    store.min_x = from.min_x;
    store.x_offset = from.x_offset;
    store.max_y = from.max_y;
    store.min_y = from.min_y;
}

// Puts the pixels into a store that may be too small to build them in, through a roomy
// one; false when they do not fit below the saved raster.
inline bool put_into(raster_store& store, const pixel_set& p)
{
    raster_store roomy = store_with(p, largest_max_row);
    if (roomy.max_x != 0 && roomy.cell_count > store.global_start - 2)
        return false;
    copy_current_raster(roomy, store);
    return true;
}

// A store whose free cells, global_start - cell_count, are that many.
inline raster_store store_with_free_cells(const pixel_set& p, std::int32_t free_cells)
{
    raster_store roomy = store_with(p, largest_max_row);
    raster_store store;
    allocate_store(store, roomy.cell_count + free_cells);
    copy_current_raster(roomy, store);
    return store;
}
