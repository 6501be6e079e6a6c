// Run counts from the raster store.
#include "run_counts.h"

#include "raster_rows.h"

namespace {

// The run being counted and the list written behind the reading.
struct run_builder {
    std::int32_t* cells;
    std::int32_t count = 0;          // entries written
    bool black;                      // colour of the current run
    std::int64_t run = 0;            // its length so far
    std::int64_t repeat = 0;         // a repeat count waiting for the next colour change
    bool too_long = false;

    void append(std::int64_t entry)
    {
        if (entry > INT32_MAX)
            too_long = true;
        cells[count++] = static_cast<std::int32_t>(entry);
    }

    void add(bool colour, std::int64_t length)
    {
        if (colour == black) {
            run += length;
            return;
        }
        append(run);
        run = length;
        black = colour;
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
std::int32_t make_run_counts(raster_store& store, bool turn_on)
{
    std::int32_t* cells = store.raster_cells.get();
    std::int64_t min_x = store.min_x;
    std::int64_t max_x = store.max_x;
    std::int64_t w = max_x - min_x;
    run_builder list{cells, 0, turn_on};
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
        for (;;) {
            list.add(true, b - a);
            if (cells[k] < 0)
                break;
            a = cells[k];
            b = cells[k + 1];
            k += 2;
            remaining -= b;
            list.add(false, a);
        }
        if (remaining > 0)
            list.add(false, remaining);
    }
    list.append(list.run);
    if (list.too_long) {
        store.max_x = 0;
        return -1;
    }
    store.cell_count = list.count;
    return list.count;
}
