// The handlers of the raster editing commands: the arguments read, the command carried
// out by its core (raster_geometry, raster_filters, saved_raster), the outcome told.
#include "raster_commands.h"

#include <cstdint>
#include <string>

#include "kestrine.h"
#include "raster_filters.h"
#include "raster_geometry.h"
#include "saved_raster.h"
#include "terminal.h"

namespace {

// The least values of the arguments: any integer the CHR text can hold, and a size.
constexpr std::int32_t any_integer = -largest_magnitude;
constexpr std::int32_t least_size = 1;

void report(kestrine_run& run, raster_outcome outcome)
{
    switch (outcome) {
    case raster_outcome::done:
        break;
    case raster_outcome::no_room:
        raster_overflow(run);
        break;
    case raster_outcome::too_large:
        raster_too_large(run);
        break;
    }
}

// SAVE and SWAP say on a line of their own where the saved raster is kept.
void report_saved_raster(kestrine_run& run, const swap_outcome& swapped)
{
    if (swapped.outcome != raster_outcome::done) {
        report(run, swapped.outcome);
        return;
    }
    progress_break(run.reader.progress);
    if (swapped.first_cell == 0)
        term_line("Global raster is empty");
    else
        term_line("Global raster stored from " + std::to_string(swapped.first_cell) + " to " +
                  std::to_string(swapped.last_cell));
}

} // namespace

void raster_too_large(kestrine_run& run)
{
    scan_error(run.reader, "Sorry, this raster would be too large for me [largest_coordinate=" +
                               std::to_string(largest_coordinate) + "]");
}

void shift_command(kestrine_run& run)
{
    const std::int32_t dx = read_integer(run, any_integer);
    const std::int32_t dy = read_integer(run, any_integer);
    report(run, shift_raster(run.store, dx, dy));
}

void clip_command(kestrine_run& run)
{
    const std::int32_t x = read_integer(run, any_integer);
    const std::int32_t y = read_integer(run, any_integer);
    const std::int32_t w = read_integer(run, least_size);
    const std::int32_t h = read_integer(run, least_size);
    report(run, clip_raster(run.store, x, y, w, h));
}

void xreflect_command(kestrine_run& run)
{
    report(run, xreflect_raster(run.store));
}

void yreflect_command(kestrine_run& run)
{
    report(run, yreflect_raster(run.store));
}

void xyexchange_command(kestrine_run& run)
{
    report(run, xyexchange_raster(run.store));
}

void enlarge_command(kestrine_run& run)
{
    const std::int32_t a = read_integer(run, least_size);
    const std::int32_t b = read_integer(run, least_size);
    report(run, enlarge_raster(run.store, a, b));
}

void reduce_command(kestrine_run& run)
{
    const std::int32_t a = read_integer(run, least_size);
    const std::int32_t b = read_integer(run, least_size);
    report(run, reduce_raster(run.store, a, b));
}

void clean_command(kestrine_run& run)
{
    report(run, clean_raster(run.store));
}

void save_command(kestrine_run& run)
{
    report_saved_raster(run, save_raster(run.store));
}

void swap_command(kestrine_run& run)
{
    report_saved_raster(run, swap_rasters(run.store));
}

// The copies of the saved raster must not overlap: m and o are at least its width and
// height.
void bigpixel_command(kestrine_run& run)
{
    const raster_store& s = run.store;
    const std::int32_t m = read_integer(run, s.global_width);
    const std::int32_t o = read_integer(run, s.global_max_y - s.global_min_y);
    report(run, bigpixel_raster(run.store, m, o));
}
