// Run counts from the raster store.
#include "run_counts.h"

#include "raster_rows.h"

namespace {

// The run being counted and the list written behind the reading.
struct run_builder {
    std::int32_t* cells;
    pk_cost_tally& tally;
    std::int32_t count = 0;          // entries written
    bool black;                      // colour of the current run
    std::int64_t run = 0;            // its length so far
    std::int64_t repeat = 0;         // a repeat count waiting for the next colour change
    bool too_long = false;

    // The usual count is tallied by its class at once, as tally_entry would.
    void append(std::int64_t entry)
    {
        if (static_cast<std::uint64_t>(entry) < static_cast<std::uint64_t>(pk_classed_counts))
            ++tally.in_class[pk_count_class[static_cast<std::size_t>(entry)]];
        else if (entry > INT32_MAX)
            too_long = true;
        else
            tally_other_entry(tally, static_cast<std::int32_t>(entry));
        cells[count++] = static_cast<std::int32_t>(entry);
    }

    void add(bool colour, std::int64_t length)
    {
        if (colour == black) {
            run += length;
            return;
        }
        change(length);
        black = colour;
    }

    // A run of the other colour, the colour being known to change; black is left as
    // it was, for the caller to set when the changes are done.
    void change(std::int64_t length)
    {
        append(run);
        run = length;
        if (repeat != 0) {
            append(-repeat);
            repeat = 0;
        }
    }
};

}  // namespace

// The list never overtakes the cells still to be read: a row of p runs takes 2p + 1
// cells and gives at most 2p + 2 entries (its colour changes and a repeat count),
// and the extra one needs a row that starts with a change of colour and ends white,
// which only follows a row that gave at least one entry fewer than its cells.
std::int32_t make_run_counts(raster_store& store, bool turn_on, pk_cost_tally& tally)
{
    std::int32_t* cells = store.raster_cells.get();
    std::int64_t min_x = store.min_x;
    std::int64_t max_x = store.max_x;
    std::int64_t w = max_x - min_x;
    run_builder list{cells, tally, 0, turn_on};
    std::int32_t k = 1;
    while (cells[k] != -1) {
        std::int64_t n = group_rows(cells[k]);
        ++k;
        if (cells[k] < 0) {
            list.add(false, n * w);
            continue;
        }
        std::int64_t a = cells[k];
        std::int64_t b = cells[k + 1];
        k += 2;
        if (a == min_x && b == max_x && cells[k] < 0) {
            list.add(true, n * w);
            continue;
        }
        list.repeat = n - 1;
        std::int64_t remaining = max_x - b;
        if (a > min_x)
            list.add(false, a - min_x);
        list.add(true, b - a);
        // The row goes on black; from here every run changes the colour.
        while (cells[k] >= 0) {
            a = cells[k];
            b = cells[k + 1];
            k += 2;
            remaining -= b;
            list.change(a);
            list.change(b - a);
        }
        if (remaining > 0) {
            list.change(remaining);
            list.black = false;
        }
    }
    list.append(list.run);
    if (list.too_long) {
        store.max_x = 0;
        return -1;
    }
    store.cell_count = list.count;
    return list.count;
}
