#include "decode_raster.h"

void raster_decoder::bad_repeat_count(pk_repeat_error)
{
    bad_pk_file(*run);
}

void decode_run_count(raster_decoder& d)
{
    std::int32_t* list = d.runs->entries.get();
    // Most run counts carry no repeat count: their first nybble, looked at before it
    // is taken, is below 14.
    int first = d.low_nybble >= 0 ? d.low_nybble
                : d.position < d.end ? d.bytes[d.position] >> 4
                                     : 0;
    std::int32_t count;
    if (first < 14) {
        count = pk_number_from(d, d.dyn_f, d.next_nybble());
    } else {
        count = pk_run_count(d, d.dyn_f, d.repeat_count);
        list[d.runs->count++] = -d.repeat_count;
    }
    list[d.runs->count++] = count;
    d.remainder = count;
}

raster_decoder start_raster(lumbrel_run& run, const pk_flag& flag, std::int32_t start,
                            std::int32_t end)
{
    raster_decoder d;
    d.run = &run;
    d.tables = &run.tables;
    d.bytes = run.window.bytes.get();
    d.position = start;
    d.end = end;
    d.packed = flag.dyn_f != pk_bitmap_dyn_f;
    d.dyn_f = flag.dyn_f;
    d.runs = &run.runs;
    run.runs.count = 0;
    // Each run count switches the colour, so the first run is black exactly when
    // turn_on is set.
    d.black = d.packed && !flag.turn_on;
    return d;
}

raster_decoder restart_raster(const raster_decoder& fresh)
{
    raster_decoder d = fresh;
    d.from_list = d.packed;
    d.next_entry = d.runs->entries.get();
    return d;
}

void start_row_buffer(row_buffer& row, int level, bool hex, int width)
{
    const std::string_view start = chr_line_start(level);
    std::memcpy(row.line, start.data(), start.size());
    row.row_start = static_cast<int>(start.size());
    row.line[row.row_start] = hex ? 'H' : '\'';
    row.hex = hex;
    row.width = width;
    row.last = -1;
}
