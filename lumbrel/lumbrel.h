// Lumbrel turns a PK packed font into a CHR file, checking it against the font's TFM
// file on the way. Everything a run keeps lives in one lumbrel_run, so that a fresh
// one is a fresh run; the operations the parts of the program share are declared here.
//
// The parts: driver (the phases of a run and its stops), pk_window (the PK file read
// through its window), decode_character (one character packet), check_character (its
// header against the TFM file and earlier packets), decode_raster and run_list (its
// runs and rows), write_character and chr_writer (the CHR text).
#pragma once

#include <cstdint>

#include "chr_writer.h"
#include "file_names.h"
#include "pk_window.h"
#include "progress_line.h"
#include "raster_tables.h"
#include "record_file.h"
#include "run_list.h"
#include "search.h"
#include "tfm.h"

struct lumbrel_run {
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
    run_list runs;         // the run counts of the packed raster being written
    raster_rows rows;      // a wide raster's rows as stretches, for the further strips

    bool pk_ok = true;         // false once a "Bad PK file: " message was given
    bool tfm_missing = false;  // a PK character the TFM file lacks
    progress_line progress;    // character codes on the current terminal line
};

// Shows a packet's code on the terminal, eight to a line: "'" and three octal
// digits, then "." and the extension when it is not 0.
void progress_code(lumbrel_run& run, int code, std::int32_t extension);

// "Bad PK file: <text>" on its own line; the closing comment will say that the data
// has been changed.
void report_bad_pk(lumbrel_run& run, const char* text);
// "Warning: <text>" on its own line.
void report_warning(lumbrel_run& run, const char* text);
