// Packing one character into a PK character packet, the steps that Kestrine and
// Morvane share: choosing the raster encoding (run counts with the best dyn_f, or a
// bit map), choosing the smallest packet form, writing the header, and writing the
// raster data from the run counts. Each program builds the run counts its own way
// (Kestrine from its raster store, Morvane from PXL rows) and hands them over here.
//
// Run counts, in the order of the raster read row by row from the top, each row from
// the left, rows joined end to start:
//   j > 0    a run of j pixels of one colour; the colours alternate, the first run
//            being black exactly when turn_on is set
//   -r < 0   a repeat count: the row that holds the first pixel of the run whose count
//            follows is repeated r more times (-1: once)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pk_format.h"
#include "raster_tables.h"
#include "record_file.h"

// When the packed size and the bit-map size are equal: Kestrine keeps the packed
// form, Morvane writes the bit map.
enum class pk_tie : std::uint8_t { packed_wins, bit_map_wins };

struct pk_raster_encoding {
    int dyn_f = pk_bitmap_dyn_f;     // 0..13 run counts, 14 bit map
    std::int64_t raster_size = 0;    // bytes of raster data
};

// The cost of a list of run counts for every dyn_f, gathered count by count, so that
// a program can tally the counts as it makes them. The usual counts, those below
// pk_classed_counts (at most three digits as a large number with dyn_f 0), fall into
// classes of equal cost, and only how many there are of each class is kept; any
// other entry goes straight into base and adjust.
inline constexpr std::int32_t pk_classed_counts = 4289;
inline constexpr int pk_count_classes = 4 * 14;
// The class of each usual count.
extern const std::array<std::uint8_t, pk_classed_counts> pk_count_class;

struct pk_cost_tally {
    std::int64_t in_class[pk_count_classes] = {};
    std::int64_t base = 0;         // nybbles with dyn_f 0
    std::int64_t adjust[14] = {};  // adjust[f]: the change from dyn_f f - 1 to f (f >= 1)
};

// Any entry that is not a usual count: a repeat count, or a count of 4289 or more.
void tally_other_entry(pk_cost_tally& tally, std::int32_t entry);

// One more entry of the list.
inline void tally_entry(pk_cost_tally& tally, std::int32_t entry)
{
    if (static_cast<std::uint32_t>(entry) < static_cast<std::uint32_t>(pk_classed_counts))
        ++tally.in_class[pk_count_class[entry]];
    else
        tally_other_entry(tally, entry);
}

// The cheapest encoding of the tallied run counts of a w by h raster; on equal costs
// the larger dyn_f. A raster without pixels (w or h 0) is an empty bit map.
pk_raster_encoding choose_encoding(const pk_cost_tally& tally, std::int64_t w, std::int64_t h,
                                   pk_tie tie);

// The same for the n run counts in a list, tallied in one pass.
pk_raster_encoding choose_encoding(const std::int32_t* counts, std::size_t n, std::int64_t w,
                                   std::int64_t h, pk_tie tie);

// The values of a packet header.
struct pk_char_fields {
    std::int32_t code = 0;        // the full character code
    std::int32_t tfm_width = 0;   // fix_word
    // Escapements, scaled pixels; dx in 64 bits, so that any whole-pixel dx up to
    // 65535 (what the extended form's field holds) can be handed over.
    std::int64_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t w = 0;           // raster size and offsets, pixels
    std::int32_t h = 0;
    std::int32_t hoff = 0;
    std::int32_t voff = 0;
};

// The smallest of the three forms whose fields hold the values and a raster of that
// many bytes: short (1-byte fields, pl up to 1023) or extended short (2-byte fields,
// pl up to 196607), both only for a code of 0..255, a TFM width of 0..2^24-1, a dx of
// whole pixels and dy = 0; else long.
pk_form choose_form(const pk_char_fields& fields, std::int64_t raster_size);

// Writes the flag byte and the header in that form (the black-first bit only for a
// packed raster) and gives the file position at which the packet must end. The short
// forms write dx in whole pixels, the long form dx and dy as they are (4 bytes each).
std::int64_t write_char_header(byte_file& pk, const pk_char_fields& fields, pk_form form,
                               const pk_raster_encoding& encoding, bool turn_on);

// The raster data of a packed raster (dyn_f 0 to 13): the counts as packed numbers,
// high nybble first.
void write_packed_counts(byte_file& pk, const std::int32_t* counts, std::size_t n, int dyn_f);

// The raster data of a bit map, made from the run counts: w pixels a row, 8 to a byte,
// rows not padded, the last byte padded with 0 bits. first_black tells the colour of
// the first run; counts that end before the raster does leave the rest white. False
// when a row meets a second repeat count (the bytes written then are incomplete).
bool write_bitmap_counts(byte_file& pk, const raster_tables& tables, const std::int32_t* counts,
                         std::size_t n, std::int64_t w, std::int64_t h, bool first_black);
