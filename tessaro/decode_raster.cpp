#include "decode_raster.h"

#include "driver.h"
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

void build_bit_tables(tessaro_run& run)
{
    for (int k = 0; k < 32; ++k)
        run.powers[k] = std::uint32_t{1} << k;
    run.masks[0] = 0;
    for (int k = 1; k <= 32; ++k)
        run.masks[k] = run.masks[k - 1] | run.powers[k - 1];
}

void start_raster(tessaro_run& run)
{
    run.pending_nybble = -1;
    run.bit_byte = 0;
    run.bits_left = 0;
    run.repeat_count = 0;
    run.run_left = 0;
    // Each run count switches the colour.
    run.black = !run.header.flag.turn_on;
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

std::uint32_t bitmap_word(tessaro_run& run, int count)
{
    std::uint32_t word = 0;
    for (int b = 31; b > 31 - count; --b)
        if (next_bit(run) != 0)
            word |= run.powers[b];
    return word;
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
    return pk_run_count(source, run.header.flag.dyn_f, run.repeat_count);
}

std::int32_t decode_run_row(tessaro_run& run, std::int32_t rows_left)
{
    const std::int32_t w = run.packet.width;
    const std::uint32_t* masks = run.masks.data();
    std::int32_t columns_left = w;
    std::int32_t free = 32;      // bits of word not yet filled; the next is bit free - 1
    std::uint32_t word = 0;
    std::int32_t index = 0;      // word's place in row_buffer
    for (;;) {
        if (run.run_left == 0) {
            run.run_left = packed_number(run);
            run.black = !run.black;
        }
        std::int32_t& count = run.run_left;
        if (free > count && columns_left > count) {
            // The run ends inside this word and this row.
            if (run.black)
                word += masks[free] - masks[free - count];
            columns_left -= count;
            free -= count;
            count = 0;
        } else if (columns_left <= count && columns_left <= free) {
            // The row ends inside this word. A repeat reaching below the raster is
            // refused before anything of the row is written, so no character gets
            // more rows than its height.
            if (run.black)
                word += masks[free] - masks[free - columns_left];
            run.row_buffer[index] = word;
            count -= columns_left;
            const std::int64_t copies = std::int64_t{run.repeat_count} + 1;
            if (copies > rows_left)
                bad_pk(run, "More bits than required");
            run.repeat_count = 0;
            return static_cast<std::int32_t>(copies);
        } else {
            // The run fills the rest of this word and the row goes on.
            if (run.black)
                word += masks[free];
            run.row_buffer[index++] = word;
            word = 0;
            count -= free;
            columns_left -= free;
            free = 32;
        }
    }
}

void end_run_rows(tessaro_run& run)
{
    if (run.run_left != 0)
        bad_pk(run, "More bits than required");
}
