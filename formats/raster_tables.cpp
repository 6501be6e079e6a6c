/*
 * Fills the shared bit tables. For each byte it walks down from the highest 1 bit to count the
 * leading run, then derives the rest; then it builds every bit_mask entry.
 */
#include "raster_tables.h"

void build_raster_tables(raster_tables& tables)
{
    for (int b = 0; b < 256; ++b) {
        int top = 7;
        while (top >= 0 && !(b >> top & 1))
            --top;
        int run = 0;
        while (top - run >= 0 && (b >> (top - run) & 1))
            ++run;
        int ones_to_top = top < 0 ? 0 : (2 << top) - 1;  // bits 0..top all set
        tables.lead_run[b] = static_cast<std::uint8_t>(run);
        // For 241, top is 7, so ones_to_top is 255 and 255 − 241 gives 14.
        tables.lead_rest[b] = static_cast<std::uint8_t>(ones_to_top - b);
    }
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            tables.bit_mask[i][j] =
                j >= 1 && j <= i ? static_cast<std::uint8_t>(((1 << j) - 1) << (i - j)) : 0;
}
