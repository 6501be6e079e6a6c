// Decoding one PK character packet into a CHARACTER list: the header checked against
// the TFM file and against earlier packets of the same code, then the raster written
// as RASTER lists, one per vertical strip, of text rows ('* *') up to 70 columns wide
// or hexadecimal rows (H5A) up to 280 columns wide. The raster is decoded straight
// from the PK window once per strip; only one row of the strip is ever held.
#pragma once

#include <cstdint>

struct lumbrel_state;

// Tables for splitting bit-map bytes into runs and for setting bits in hexadecimal
// rows, built once at start-up.
struct raster_tables {
    // For a byte v: lead[v] is the number of consecutive 1 bits from its highest 1 bit
    // down (0 for v = 0); rest[v] is v with every bit up to and including that highest
    // 1 bit complemented, so that the next run of the byte starts at its top 1 bit.
    // For 26 = 11010: lead 2, rest 00101 = 5.
    std::uint8_t lead[256];
    std::uint8_t rest[256];
    // bit_mask[b][n], 1 <= n <= b <= 8: the byte with n one bits whose highest is
    // bit b - 1 (bit_mask[8][1] = 128, bit_mask[3][2] = 6).
    std::uint8_t bit_mask[9][9];
};

void build_raster_tables(raster_tables& tables);

// The packet whose flag byte was just read (the window's mark at the flag byte):
// reads it to its end and writes its CHARACTER list.
void decode_character(lumbrel_state& run, int flag);
