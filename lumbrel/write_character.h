// Writing a character's CHARACTER list into the CHR file: its widths and escapements,
// then its raster as RASTER lists, one per vertical strip, of text rows ('* *') up to
// 70 columns wide or hexadecimal rows (H5A) up to 280 columns wide. The first strip
// decodes the raster from the PK window, keeping a packed raster's run counts in the
// run list for the further strips; only one row of the strip is ever held.
#pragma once

#include <cstdint>

#include "check_character.h"
#include "lumbrel.h"
#include "pk_char_header.h"

// CHARWD, PIXWD when the pixel width differs, CHARDX (whole pixels in decimal, else a
// real) and CHARDY when not 0.
void write_char_metrics(lumbrel_run& run, const char_metrics& m);

// A character of the TFM file that the PK file lacks: its CHARACTER list with the TFM
// width, the pixel width and the escapement rounded from it, inside the comment
// (COMMENT MISSING ...), which the first such character opens and the caller closes.
void write_missing_character(lumbrel_run& run, int code);

// Where decoding stopped after the last strip, for the end-of-packet checks.
struct raster_end {
    std::int32_t position = 0;      // the first raster byte not read
    std::int32_t repeat_count = 0;  // copies still due after the last row
};

// The raster of window bytes start .. end - 1 in strips.
raster_end write_raster(lumbrel_run& run, const pk_char_header& header, std::int32_t start,
                        std::int32_t end);
