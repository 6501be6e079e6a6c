// Kestrine compiles a CHR file, the text form of a bitmap font, into a PK font,
// taking the design size, the checksum and the widths from the font's TFM file.
// Everything a run keeps lives in one kestrine_run, so a fresh one is a fresh run;
// the operations that several parts of the program share are declared here.
#pragma once

#include <cstdint>

#include "chr_reader.h"
#include "file_names.h"
#include "property_names.h"
#include "raster_store.h"
#include "raster_tables.h"
#include "record_file.h"
#include "search.h"
#include "tfm.h"
#include "value_scanners.h"

// The outer level of the CHR file: what the PK preamble is made of.
struct preamble_state {
    int min_outer_code = prop_checksum;  // prop_special once the preamble is written
    std::int32_t hppp = 0;               // pixels per point, scaled
    std::int32_t vppp = 0;
    std::int32_t resolution = 0;         // dots per inch, scaled
    std::int32_t aspect_ratio = 0;       // vppp / hppp, scaled
    bool hppp_given = false;
    bool vppp_given = false;
    bool resolution_given = false;
    bool aspect_given = false;
    double width_to_pixels = 0;          // a fix_word TFM width into scaled pixels
    // The TFM widths in scaled pixels, by width slot. 64 bits: a large resolution and
    // design size can take them beyond 32.
    std::int64_t pix_width[max_width_slots] = {};
};

// The CHARACTER lists: per code (modulo 256) the escapements fixed by its first list,
// and the list being read.
struct character_state {
    bool char_seen[256] = {};
    std::int32_t char_dx[256] = {};  // scaled pixels
    std::int32_t char_dy[256] = {};

    std::uint8_t cur_code = 0;
    std::int32_t cur_ext = 0;        // the code written is cur_ext * 256 + cur_code
    std::int32_t cur_charwd = 0;     // fix_word
    std::int32_t cur_pixwd = 0;      // scaled
    std::int32_t cur_chardx = 0;
    std::int32_t cur_chardy = 0;
    bool charwd_given = false;
    bool pixwd_given = false;
    bool chardx_given = false;
    bool chardy_given = false;
};

struct kestrine_run {
    search_state search;
    file_names names;

    chr_reader reader;          // the CHR file and its lexical reader
    property_names properties;
    chr_string string;          // the last string value read

    word_file tfm_file;
    tfm_values tfm;             // with a width slot added for each character it lacks
    bool missing_widths = false;

    byte_file pk_file;
    preamble_state preamble;
    character_state chars;

    raster_store store;         // the character's raster and the saved raster
    raster_tables tables;
};

// The store has no room for the raster being built: the message with the reader's
// position, and the current raster becomes empty.
void raster_overflow(kestrine_run& run);
