// Tessaro converts a PK packed font into a PXL pixel font. Everything it keeps for one
// run lives in one tessaro_run, so that a fresh one is a fresh run: the two files, the
// directory being gathered, the PK preamble values for the trailer, the packet being
// converted and the state of its raster decoder, and the tables the rows are built with.
//
// The parts: driver (the phases of a run and its stops), pk_input (the PK file byte by
// byte), check_character (a packet's header and whether Tessaro can take it),
// decode_raster (the raster's pixels, words and rows) and pxl_writer (the PXL file).
#pragma once

#include <array>
#include <cstdint>

#include "file_names.h"
#include "pk_char_header.h"
#include "progress_line.h"
#include "pxl_format.h"
#include "record_file.h"

// The longest raster row, in words, that the row writer holds: 6400 pixels.
inline constexpr int max_div_32 = 200;

struct tessaro_run {
    file_names names;
    byte_file pk_file;
    word_file pxl_file;

    // "-s": codes 0..127 only, and a directory of at least 128 entries.
    bool small_directory = false;

    // The directory, one entry per code; raster_pointer 0 until the code is converted.
    std::array<pxl_char_entry, pxl_max_entries> directory{};
    std::int32_t max_code = -1;       // the highest code converted
    std::int32_t chars_done = 0;
    progress_line progress;           // codes on the current terminal line

    // From the PK preamble, for the trailer.
    std::int32_t design_size = 0;
    std::int32_t checksum = 0;
    std::int32_t magnification = 0;

    // The packet being read.
    pk_char_header header;
    std::int32_t code = 0;
    std::int64_t pk_end = 0;          // byte position just past the packet
    pxl_char_entry packet;            // its width, height, offsets and TFM width

    // The raster decoder: a pending low nybble of a packed raster (-1: none), the bits
    // of the current bit-map byte not yet taken, the repeat count of the row under way
    // (-1 while a repeat count is being read), and the run under way: its pixels not
    // yet placed and its colour.
    int pending_nybble = -1;
    std::uint32_t bit_byte = 0;
    int bits_left = 0;
    std::int32_t repeat_count = 0;
    std::int32_t run_left = 0;
    bool black = false;
    // The index in the PK file's buffer where the raster's bytes stop: the end of the
    // packet, or of the bytes the buffer holds.
    std::size_t raster_stop = 0;

    // Built at start-up: powers[k] = 2^k (k = 0..31) and masks[k] = 2^k - 1
    // (k = 0..32), so that a run sets all its bits of a word at once.
    std::array<std::uint32_t, 32> powers{};
    std::array<std::uint32_t, 33> masks{};

    // The row of a packed raster being built, its words in the file's byte order
    // (most significant byte first), so that it goes out as it stands.
    std::array<std::uint32_t, max_div_32> row_buffer{};
};
