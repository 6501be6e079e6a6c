// The tables that split bytes of pixels into runs and set runs of bits in bytes.
#include <gtest/gtest.h>

#include <string>

#include "raster_tables.h"

TEST(RasterTables, LeadAndRestSplitEveryByteIntoItsRuns)
{
    raster_tables t;
    build_raster_tables(t);
    // 26 is 00011010, with its top set bit at bit 4. The run of ones there is 2 long, and the
    // three bits below it, 010, complemented are 101, which is 5. Each entry is that run, with the
    // rest flipped so it can be read as the next run.
    EXPECT_EQ(t.lead_run[26], 2);
    EXPECT_EQ(t.lead_rest[26], 5);
    EXPECT_EQ(t.lead_run[0], 0);
    EXPECT_EQ(t.lead_rest[0], 0);
    EXPECT_EQ(t.lead_run[255], 8);
    EXPECT_EQ(t.lead_rest[255], 0);
    // Taking runs as the decoder does gives back the byte's eight bits.
    for (int b = 0; b < 256; ++b) {
        // A byte with its top bit clear starts white, so it is complemented to put that run in
        // ones from bit 7. For example, 0 becomes 255, one white run of eight.
        bool black = b >= 128;
        unsigned bits = black ? static_cast<unsigned>(b) : 255u - static_cast<unsigned>(b);
        std::string pixels;
        for (bool first = true; bits != 0; first = false) {
            if (!first)
                black = !black;
            pixels.append(t.lead_run[bits], black ? '1' : '0');
            bits = t.lead_rest[bits];
        }
        std::string expected;
        for (int k = 7; k >= 0; --k)
            expected.push_back(b >> k & 1 ? '1' : '0');
        EXPECT_EQ(pixels, expected) << b;
    }
}

TEST(RasterTables, BitMasksHoldNOnesEndingBelowBitB)
{
    raster_tables t;
    build_raster_tables(t);
    EXPECT_EQ(t.bit_mask[8][1], 128);
    // Bit 3 down, two ones: bits 1 and 2, which make 6.
    EXPECT_EQ(t.bit_mask[3][2], 6);
    EXPECT_EQ(t.bit_mask[8][8], 255);
    EXPECT_EQ(t.bit_mask[1][1], 1);
    for (int b = 1; b <= 8; ++b)
        for (int n = 1; n <= b; ++n) {
            int expected = 0;
            for (int k = b - n; k < b; ++k)
                expected |= 1 << k;
            EXPECT_EQ(t.bit_mask[b][n], expected) << b << " " << n;
        }
}
