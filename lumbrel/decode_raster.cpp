#include "decode_raster.h"


void raster_decoder::bad_repeat_count(pk_repeat_error)
{
    bad_pk_file(*run);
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
    // Each run count switches the colour, so the first run is black exactly when
    // turn_on is set.
    d.black = d.packed && !flag.turn_on;
    return d;
}
