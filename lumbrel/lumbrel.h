// Lumbrel turns a PK packed font into a CHR file, checking it against the font's
// TFM file on the way. Everything a run keeps lives in one lumbrel_state; the
// driver's operations that the character decoder uses are declared here too.
#pragma once

#include <cstdint>

#include "chr_writer.h"
#include "decode_character.h"
#include "file_names.h"
#include "fixed_point.h"
#include "pk_window.h"
#include "raster_tables.h"
#include "program_stop.h"
#include "record_file.h"
#include "search.h"
#include "tfm.h"

inline constexpr int progress_per_line = 8;

struct lumbrel_state {
    search_state search;
    file_names names;
    pk_window window;      // the PK file and the window it is read through
    chr_writer chr;        // the CHR file
    word_file tfm_file;

    // From the TFM file; the decoder adds width slots for characters it lacks.
    tfm_values tfm;
    // The TFM widths in scaled pixels, one per width slot. Kept in 64 bits: a
    // malformed resolution or design size can make them exceed the 32-bit range.
    std::int64_t pix_width[max_width_slots] = {};
    double width_to_pixels = 0;  // turns a fix_word TFM width into scaled pixels
    std::int32_t hppp = 0;       // pixels per point of the PK preamble, scaled
    std::int32_t vppp = 0;

    // Per character code (the low 8 bits): the escapements of its first packet, in
    // 64 bits since an extended packet's dm x 65536 may exceed 32.
    bool char_seen[256] = {};
    std::int64_t char_dx[256] = {};
    std::int64_t char_dy[256] = {};

    raster_tables tables;  // the bit-map run tables and the bit masks

    bool pk_ok = true;         // false once a "Bad PK file: " message was given
    bool tfm_missing = false;  // a PK character the TFM file lacks
    int progress_count = 0;    // character codes on the current terminal line
};

// The whole run: search set-up, banner, names, files, conversion, finish. Stops
// through program_stop on every exit but the normal end.
void run_lumbrel(lumbrel_state& run, int argc, char** argv);

// Shows a packet's code on the terminal, eight to a line: "'" and three octal
// digits, then "." and the extension when it is not 0.
void progress_code(lumbrel_state& run, int code, std::int32_t extension);

// Ends a progress line that has codes on it, so that a message gets its own line.
void progress_break(lumbrel_state& run);

// "Bad PK file: <text>" on its own line; the closing comment will say that the data
// has been changed.
void report_bad_pk(lumbrel_state& run, const char* text);
// "Warning: <text>" on its own line.
void report_warning(lumbrel_state& run, const char* text);

// Closes every open CHR list, writes the closing comments and closes the CHR file.
void finish_chr_file(lumbrel_state& run);

// The fatal stops: the message where the cursor stands, the CHR file finished,
// exit code 4.
[[noreturn]] void bad_pk_file(lumbrel_state& run);
[[noreturn]] void bad_tfm(lumbrel_state& run);
[[noreturn]] void pk_too_big(lumbrel_state& run);
