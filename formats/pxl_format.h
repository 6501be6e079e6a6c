// The PXL pixel font format, written by Tessaro and read by Morvane: a sequence of
// 32-bit words, most significant byte first, positions counted in words from 0.
//
//   word 0                 1001 (identification)
//   words 1 ..             the rasters, each on a word boundary, in any order
//   directory pointer ..   4 words per code 0 .. N-1
//   last 5 words           checksum, magnification, design size,
//                          directory pointer, 1001
//
// A raster is h rows from the top, each row in ceil(w / 32) words; the leftmost pixel
// is the top bit of the row's first word, 1 is black, the bits past the w-th are 0.
#pragma once

#include <cstdint>

inline constexpr std::int32_t pxl_id = 1001;

inline constexpr int pxl_bits_per_word = 32;
inline constexpr int pxl_entry_words = 4;       // words of one directory entry
inline constexpr int pxl_trailer_words = 5;
inline constexpr int pxl_max_entries = 256;     // codes 0..255
inline constexpr int pxl_small_entries = 128;   // the small directory: codes 0..127

// A directory entry, four words:
//
//   word 0   width (high 16 bits, unsigned)    height (low 16 bits, unsigned)
//   word 1   x-offset (high 16 bits, signed)   y-offset (low 16 bits, signed)
//   word 2   raster pointer (0: no such character)
//   word 3   TFM width, fix_word relative to the design size
//
// The offsets are counted as hoff and voff of a PK character: x from the raster's left
// edge rightwards to the reference point, y from the top row down to the baseline row.
struct pxl_char_entry {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t x_offset = 0;
    std::int16_t y_offset = 0;
    std::int32_t raster_pointer = 0;
    std::int32_t tfm_width = 0;
};

// The five trailer words in order; the last is pxl_id.
struct pxl_trailer {
    std::int32_t checksum = 0;
    std::int32_t magnification = 0;     // 5 x pixels per inch; 0 means unknown
    std::int32_t design_size = 0;       // fix_word, points
    std::int32_t directory_pointer = 0;
};

// Words of one raster row of the given width (0 and more).
constexpr std::int32_t pxl_words_per_row(std::int32_t width)
{
    return width / pxl_bits_per_word + (width % pxl_bits_per_word != 0 ? 1 : 0);
}

std::int32_t pxl_size_word(std::uint16_t width, std::uint16_t height);
std::int32_t pxl_offset_word(std::int16_t x_offset, std::int16_t y_offset);

// An entry to its four words and back.
void pxl_pack_entry(const pxl_char_entry& entry, std::int32_t words[pxl_entry_words]);
pxl_char_entry pxl_unpack_entry(const std::int32_t words[pxl_entry_words]);
