#include "decode_raster.h"

#include <algorithm>
#include <cstring>

#include "driver.h"

int raster_decoder::next_nybble()
{
    if (low_nybble >= 0) {
        int n = low_nybble;
        low_nybble = -1;
        return n;
    }
    if (position >= end)
        bad_pk_file(*run);
    int b = bytes[position++];
    low_nybble = b & 15;
    return b >> 4;
}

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

namespace {

// The next run: its length in remainder, its colour in black. A bit-map byte is
// split into its runs of equal bits by table look-ups; the byte is taken complemented
// when it starts white, so its leading run is always a run of 1 bits.
inline void next_run(raster_decoder& d)
{
    if (d.packed) {
        // Most run counts carry no repeat count: their first nybble, looked at before
        // it is taken, is below 14.
        int first = d.low_nybble >= 0 ? d.low_nybble
                    : d.position < d.end ? d.bytes[d.position] >> 4
                                         : 0;
        if (first < 14)
            d.remainder = pk_number_from(d, d.dyn_f, d.next_nybble());
        else
            d.remainder = pk_run_count(d, d.dyn_f, d.repeat_count);
        d.black = !d.black;
        return;
    }
    if (d.bits == 0) {
        if (d.position >= d.end)
            bad_pk_file(*d.run);
        unsigned b = d.bytes[d.position++];
        d.black = b >= 128;
        d.bits = d.black ? b : 255 - b;
    } else {
        d.black = !d.black;
    }
    d.remainder = d.tables->lead_run[d.bits];
    d.bits = d.tables->lead_rest[d.bits];
}

void decode_text_row(raster_decoder& d, row_buffer& row)
{
    std::memset(row.text, ' ', static_cast<std::size_t>(row.width));
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black) {
            std::memset(row.text + x, '*', static_cast<std::size_t>(k));
            row.last = x + k - 1;
        }
        d.remainder -= k;
        x += k;
    }
}

// Sets the bits of count black pixels from pixel x on: the rest of the first byte,
// whole bytes, then the head of the last byte.
void set_black_bits(const raster_tables& tables, std::uint8_t* bytes, int x, int count)
{
    int k = x >> 3;
    int room_in_byte = 8 - (x & 7);
    if (count <= room_in_byte) {
        bytes[k] |= tables.bit_mask[room_in_byte][count];
        return;
    }
    bytes[k++] |= tables.bit_mask[room_in_byte][room_in_byte];
    count -= room_in_byte;
    std::memset(bytes + k, 0xFF, static_cast<std::size_t>(count >> 3));
    k += count >> 3;
    if ((count & 7) != 0)
        bytes[k] |= tables.bit_mask[8][count & 7];
}

void decode_hex_row(raster_decoder& d, row_buffer& row)
{
    std::memset(row.bytes, 0, sizeof row.bytes);
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black) {
            set_black_bits(*d.tables, row.bytes, x, k);
            row.last = (x + k - 1) >> 3;
        }
        d.remainder -= k;
        x += k;
    }
}

} // namespace

void skip_pixels(raster_decoder& d, std::int64_t count)
{
    while (count > 0) {
        if (d.remainder == 0)
            next_run(d);
        std::int64_t k = std::min(d.remainder, count);
        d.remainder -= k;
        count -= k;
    }
}

std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count)
{
    while (count > 0) {
        if (d.remainder == 0)
            next_run(d);
        if (d.black) {
            skip_pixels(d, count);
            return x;
        }
        std::int64_t k = std::min(d.remainder, count);
        d.remainder -= k;
        count -= k;
        x += k;
    }
    return no_column;
}

void decode_row(raster_decoder& d, row_buffer& row)
{
    if (row.hex)
        decode_hex_row(d, row);
    else
        decode_text_row(d, row);
}
