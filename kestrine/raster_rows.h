// Reading and writing the rows of a raster in the store: the small pieces that the
// raster commands share. Internal to the raster commands.
#pragma once

#include <cstdint>

#include "raster_store.h"

// The rows of the group whose header is in that cell.
inline std::int64_t group_rows(std::int32_t header)
{
    return -static_cast<std::int64_t>(header) - 1;
}

// The cell after the last pair of the group whose header is in cell header: the next
// header or the end cell.
inline std::int32_t group_end(const std::int32_t* cells, std::int32_t header)
{
    std::int32_t k = header + 1;
    while (cells[k] >= 0)
        k += 2;
    return k;
}

// Walks the runs of one row as absolute stored columns [start, end).
struct run_reader {
    const std::int32_t* cells;
    std::int32_t next;         // the cell of the next pair
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool first = true;

    run_reader(const std::int32_t* c, std::int32_t header) : cells(c), next(header + 1) {}

    // The next run into start and end; false at the end of the row.
    bool read()
    {
        if (cells[next] < 0)
            return false;
        std::int64_t base = first ? 0 : end;
        start = base + cells[next];
        end = base + cells[next + 1];
        next += 2;
        first = false;
        return true;
    }
};

// Writes the runs of the row being rebuilt from absolute columns, joining runs that
// touch, and checks the room before every append_run: at least margin cells must lie
// between cell_count and limit, the lowest cell still to be read by the command.
struct run_writer {
    raster_store& store;
    std::int32_t margin;
    std::int32_t limit;
    bool pending = false;       // a run [pending_start, pending_end) waits to be written
    std::int64_t pending_start = 0;
    std::int64_t pending_end = 0;
    std::int64_t previous_end = -1;   // end of the last run written in this row; -1: none

    run_writer(raster_store& s, std::int32_t m, std::int32_t l) : store(s), margin(m), limit(l) {}

    bool room() const
    {
        return static_cast<std::int64_t>(limit) - store.cell_count - 1 >= margin;
    }

    // Writes the pending run; false when there is no room.
    bool flush()
    {
        if (!pending)
            return true;
        if (!room())
            return false;
        pending = false;
        if (previous_end < 0)
            append_run(store, static_cast<std::int32_t>(pending_start),
                       static_cast<std::int32_t>(pending_end));
        else
            append_run(store, static_cast<std::int32_t>(pending_start - previous_end),
                       static_cast<std::int32_t>(pending_end - previous_end));
        previous_end = pending_end;
        return true;
    }

    // Adds the black columns [start, end), which begin at or after the end of the run
    // added before; false when there is no room.
    bool add(std::int64_t start, std::int64_t end)
    {
        if (pending && start == pending_end) {
            pending_end = end;
            return true;
        }
        if (!flush())
            return false;
        pending = true;
        pending_start = start;
        pending_end = end;
        return true;
    }

    // Closes the row as n equal rows; false when there is no room for its last run.
    bool finish_row(std::int64_t n)
    {
        if (!flush())
            return false;
        end_row(store, static_cast<std::int32_t>(n));
        previous_end = -1;
        return true;
    }
};

// Every command that runs out of cells leaves the current raster empty.
inline raster_outcome out_of_room(raster_store& store)
{
    store.max_x = 0;
    return raster_outcome::no_room;
}
