// Decoding a character's raster straight from the PK window: the runs of a packed or
// bit-map raster, taken a stretch of pixels at a time, and the rows of one strip of
// the CHR output, as text ('*' black) or as bytes for hexadecimal rows. Decoding
// writes nothing; a raster that reaches past its packet stops the run (bad PK file).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "driver.h"
#include "pk_format.h"
#include "raster_tables.h"

// Rows of up to 70 pixels are written as text; when more than 210 columns are left,
// hexadecimal rows of 280 pixels (70 digits) take the place of three text strips.
inline constexpr std::int64_t text_strip_width = 70;
inline constexpr std::int64_t hex_strip_width = 280;
inline constexpr std::int64_t widest_text_rest = 210;
inline constexpr int hex_strip_bytes = hex_strip_width / 8;

// One pass over the raster: where the next raster byte is and the run under way.
// Also the nybble source of the packed numbers (next_nybble, bad_repeat_count).
struct raster_decoder {
    lumbrel_run* run = nullptr;
    const raster_tables* tables = nullptr;
    const std::uint8_t* bytes = nullptr;  // the window
    std::int32_t position = 0;            // the next raster byte
    std::int32_t end = 0;                 // the end of the packet
    bool packed = false;                  // run counts, not a bit map
    int dyn_f = 0;
    bool black = false;                   // the colour of the run under way
    std::int64_t remainder = 0;           // its pixels not yet taken; 0 = take the next
    std::int32_t repeat_count = 0;        // copies still due of the current row
    int low_nybble = -1;                  // the pending low half of a byte, or -1
    unsigned bits = 0;                    // bit map: the current byte's untaken runs

    inline int next_nybble();
    [[noreturn]] void bad_repeat_count(pk_repeat_error);
};

// A decoder at the first byte of the raster in window bytes start .. end - 1.
raster_decoder start_raster(lumbrel_run& run, const pk_flag& flag, std::int32_t start,
                            std::int32_t end);

// Takes count pixels without looking at them.
inline void skip_pixels(raster_decoder& d, std::int64_t count);

// Takes the count pixels from column x on; gives the column where the first stretch
// of black pixels among them starts, or no_column.
inline constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::max();
inline std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count);

// One row of one strip. Text: a character per pixel; hexadecimal: the pixels packed
// eight to a byte, the leftmost in the top bit.
struct row_buffer {
    bool hex = false;
    int width = 0;   // pixels in the strip
    int last = -1;   // last black character, or last non-zero byte; -1 = all white
    char text[text_strip_width];
    std::uint8_t bytes[hex_strip_bytes];
};

// Takes the strip's pixels of the next row into the buffer.
inline void decode_row(raster_decoder& d, row_buffer& row);

// ---- The inner loop, inline where the strips are written

inline int raster_decoder::next_nybble()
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

// Sets the bits of count black pixels from pixel x on: the rest of the first byte,
// whole bytes, then the head of the last byte.
inline void set_black_bits(const raster_tables& tables, std::uint8_t* bytes, int x, int count)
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

inline void skip_pixels(raster_decoder& d, std::int64_t count)
{
    while (count > 0) {
        if (d.remainder == 0)
            next_run(d);
        std::int64_t k = std::min(d.remainder, count);
        d.remainder -= k;
        count -= k;
    }
}

inline std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count)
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

inline void decode_row(raster_decoder& d, row_buffer& row)
{
    if (row.hex)
        std::memset(row.bytes, 0, sizeof row.bytes);
    else
        std::memset(row.text, ' ', static_cast<std::size_t>(row.width));
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black && row.hex) {
            set_black_bits(*d.tables, row.bytes, x, k);
            row.last = (x + k - 1) >> 3;
        } else if (d.black) {
            std::memset(row.text + x, '*', static_cast<std::size_t>(k));
            row.last = x + k - 1;
        }
        d.remainder -= k;
        x += k;
    }
}
