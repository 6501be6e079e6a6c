#include "pk_raster.h"

#include "pk_format.h"
#include "pk_input.h"

namespace {

// The next raster byte of the packet; the raster may not reach past the packet.
std::uint8_t next_raster_byte(tessaro_run& run)
{
    if (pk_position(run) >= run.pk_end)
        bad_pk(run, "Bad packet length");
    return next_pk_byte(run);
}

// The nybble source of the shared packed-number reader.
struct nybble_source {
    tessaro_run& run;
    int next_nybble() { return ::next_nybble(run); }
    [[noreturn]] void bad_repeat_count(pk_repeat_error error)
    {
        bad_pk(run, error == pk_repeat_error::second_repeat_count
                        ? "Second repeat count for this row"
                        : "Nested repeat counts");
    }
};

} // namespace

void start_raster(tessaro_run& run)
{
    run.pending_nybble = -1;
    run.bit_byte = 0;
    run.bits_left = 0;
    run.repeat_count = 0;
}

int next_bit(tessaro_run& run)
{
    if (run.bits_left == 0) {
        run.bit_byte = next_raster_byte(run);
        run.bits_left = 8;
    }
    --run.bits_left;
    return static_cast<int>((run.bit_byte >> run.bits_left) & 1u);
}

int next_nybble(tessaro_run& run)
{
    if (run.pending_nybble >= 0) {
        int low = run.pending_nybble;
        run.pending_nybble = -1;
        return low;
    }
    std::uint8_t b = next_raster_byte(run);
    run.pending_nybble = b & 0x0F;
    return b >> 4;
}

std::int32_t packed_number(tessaro_run& run)
{
    nybble_source source{run};
    return pk_run_count(source, run.dyn_f, run.repeat_count);
}
