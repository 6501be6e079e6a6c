// Everything Tessaro keeps for one run of converting a PK font into a PXL font: the
// two files, the directory being gathered, the PK preamble values for the trailer,
// the packet being converted and the state of its raster decoder, and the tables the
// row writer uses. A fresh tessaro_run is a fresh run.
#pragma once

#include <array>
#include <cstdint>

#include "file_names.h"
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
    int progress_count = 0;           // codes on the current terminal line, 0..8

    // From the PK preamble, for the trailer.
    std::int32_t design_size = 0;
    std::int32_t checksum = 0;
    std::int32_t magnification = 0;

    // The packet being read.
    int dyn_f = 0;
    bool turn_on = false;
    std::int32_t code = 0;
    std::int64_t pk_end = 0;          // byte position just past the packet
    pxl_char_entry packet;            // its width, height, offsets and TFM width

    // The raster decoder: a pending low nybble of a packed raster (-1: none), the bits
    // of the current bit-map byte not yet taken, and the repeat count of the row
    // under way (-1 while a repeat count is being read).
    int pending_nybble = -1;
    std::uint32_t bit_byte = 0;
    int bits_left = 0;
    std::int32_t repeat_count = 0;

    // Built at start-up: powers[k] = 2^k (k = 0..31) and masks[k] = 2^k - 1
    // (k = 0..32), so that a run sets all its bits of a word at once.
    std::array<std::uint32_t, 32> powers{};
    std::array<std::uint32_t, 33> masks{};

    // The row of a packed raster being built.
    std::array<std::uint32_t, max_div_32> row_buffer{};
};
