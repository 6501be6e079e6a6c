// Tables for taking bytes of pixels apart into runs and putting runs back into bytes,
// built once at start-up and shared by the readers and writers of rasters.
#pragma once

#include <cstdint>

struct raster_tables {
    // For a byte b > 0 of bit length L: lead_run[b] is the number of consecutive 1 bits
    // from its highest 1 bit down, and lead_rest[b] is b XOR (2^L - 1), the byte with
    // every bit up to and including that highest 1 bit complemented, so that the next
    // run of the byte starts at its top 1 bit. Both are 0 for b = 0.
    // For 241 = 11110001: lead_run 4, lead_rest 1110 = 14.
    std::uint8_t lead_run[256];
    std::uint8_t lead_rest[256];
    // bit_mask[i][j], 1 <= j <= i <= 8: the byte with j one bits whose highest is
    // bit i - 1 (bit_mask[8][1] = 128, bit_mask[3][2] = 6, bit_mask[8][8] = 255).
    // Entries with j = 0 or j > i are 0.
    std::uint8_t bit_mask[9][9];
};

void build_raster_tables(raster_tables& tables);
