// Run counts from the raster store.
#include "run_counts.h"

#include "raster_rows.h"

namespace {

// The run being counted and the list written behind the reading. The usual counts
// are counted here, in a table that stays at hand, and go into the tally at the end.
struct run_builder {
    std::int32_t* out;               // where the next entry goes
    pk_cost_tally& tally;
    bool black;                      // colour of the current run
    std::int64_t run = 0;            // its length so far
    bool too_long = false;
    std::int64_t in_class[pk_count_classes] = {};  // the counts of each class

    // Any entry, tallied at once as tally_entry would.
    void append(std::int64_t entry)
    {
        if (static_cast<std::uint64_t>(entry) < static_cast<std::uint64_t>(pk_classed_counts))
            ++in_class[pk_count_class[static_cast<std::size_t>(entry)]];
        else if (entry > INT32_MAX)
            too_long = true;
        else
            tally_other_entry(tally, static_cast<std::int32_t>(entry));
        *out++ = static_cast<std::int32_t>(entry);
    }

    // A count known to be a usual one (1 to pk_classed_counts - 1).
    void append_usual(std::int64_t entry)
    {
        ++in_class[pk_count_class[static_cast<std::size_t>(entry)]];
        *out++ = static_cast<std::int32_t>(entry);
    }

    // A run that lies within one row: a usual count when the raster is narrow.
    template <bool narrow>
    void append_in_row(std::int64_t entry)
    {
        if constexpr (narrow)
            append_usual(entry);
        else
            append(entry);
    }

    // The repeat count of the group with this header, when it has more than one row:
    // 1 - n for n rows, which is header + 2.
    void append_repeat(std::int32_t header)
    {
        if (header < -2) {
            tally_other_entry(tally, header + 2);
            *out++ = header + 2;
        }
    }

    // A whole group of white or black rows.
    void add_rows(bool colour, std::int64_t length)
    {
        if (colour == black) {
            run += length;
            return;
        }
        append(run);
        run = length;
        black = colour;
    }
};

// The rows of the raster, cells read from cell 1. In a narrow raster (fewer columns
// than pk_classed_counts) every run that begins and ends within one row is a usual
// count. Each row that is not all of one colour ends a run at its first colour change,
// and that count, which may go on from the rows above, is followed by the row's repeat
// count; every run after it in the row begins in the row.
template <bool narrow>
void count_rows(run_builder& list, const std::int32_t* cells, std::int64_t min_x,
                std::int64_t max_x)
{
    const std::int64_t w = max_x - min_x;
    const std::int32_t* p = cells + 1;
    while (*p != -1) {
        const std::int32_t header = *p;
        ++p;
        if (*p < 0) {
            list.add_rows(false, group_rows(header) * w);
            continue;
        }
        std::int64_t a = p[0];
        std::int64_t b = p[1];
        p += 2;
        if (a == min_x && b == max_x && *p < 0) {
            list.add_rows(true, group_rows(header) * w);
            continue;
        }
        std::int64_t remaining = max_x - b;
        if (!list.black) {
            // The white run ends where the row's first black run begins.
            list.append(list.run + (a - min_x));
            list.append_repeat(header);
        } else if (a > min_x) {
            list.append(list.run);
            list.append_repeat(header);
            list.template append_in_row<narrow>(a - min_x);
        } else {
            // The black run goes on into the row and ends with its first black run.
            const std::int64_t black_run = list.run + (b - a);
            if (*p < 0) {
                list.append(black_run);
                list.append_repeat(header);
                list.run = remaining;  // more than 0, as the row is not all black
                list.black = false;
                continue;
            }
            a = p[0];
            b = p[1];
            p += 2;
            remaining -= b;
            list.append(black_run);
            list.append_repeat(header);
            list.template append_in_row<narrow>(a);
        }
        // A black run within the row is being counted; from here every run changes
        // the colour.
        std::int64_t run = b - a;
        while (*p >= 0) {
            a = p[0];
            b = p[1];
            p += 2;
            remaining -= b;
            list.template append_in_row<narrow>(run);
            list.template append_in_row<narrow>(a);
            run = b - a;
        }
        if (remaining > 0) {
            list.template append_in_row<narrow>(run);
            list.run = remaining;
            list.black = false;
        } else {
            list.run = run;
            list.black = true;
        }
    }
}

}  // namespace

// The list never overtakes the cells still to be read: a row of p runs takes 2p + 1
// cells and gives at most 2p + 2 entries (its colour changes and a repeat count),
// and the extra one needs a row that starts with a change of colour and ends white,
// which only follows a row that gave at least one entry fewer than its cells. Each
// entry is written after the cells of the pair that ends its run have been read.
std::int32_t make_run_counts(raster_store& store, bool turn_on, pk_cost_tally& tally)
{
    std::int32_t* cells = store.raster_cells.get();
    const std::int64_t min_x = store.min_x;
    const std::int64_t max_x = store.max_x;
    run_builder list{cells, tally, turn_on};
    if (max_x - min_x < pk_classed_counts)
        count_rows<true>(list, cells, min_x, max_x);
    else
        count_rows<false>(list, cells, min_x, max_x);
    list.append(list.run);
    for (int k = 0; k < pk_count_classes; ++k)
        tally.in_class[k] += list.in_class[k];
    if (list.too_long) {
        store.max_x = 0;
        return -1;
    }
    const auto count = static_cast<std::int32_t>(list.out - cells);
    store.cell_count = count;
    return count;
}
