// Decoding a character's raster straight from the PK window: the runs of a packed or
// bit-map raster, taken a stretch of pixels at a time, and the rows of one strip of
// the CHR output, as text ('*' black) or as bytes for hexadecimal rows. Decoding
// writes nothing; a raster that reaches past its packet stops the run (bad PK file).
#pragma once

#include <cstdint>
#include <limits>

#include "pk_format.h"
#include "raster_tables.h"

struct lumbrel_run;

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

    int next_nybble();
    [[noreturn]] void bad_repeat_count(pk_repeat_error);
};

// A decoder at the first byte of the raster in window bytes start .. end - 1.
raster_decoder start_raster(lumbrel_run& run, const pk_flag& flag, std::int32_t start,
                            std::int32_t end);

// Takes count pixels without looking at them.
void skip_pixels(raster_decoder& d, std::int64_t count);

// Takes the count pixels from column x on; gives the column where the first stretch
// of black pixels among them starts, or no_column.
inline constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::max();
std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count);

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
void decode_row(raster_decoder& d, row_buffer& row);
