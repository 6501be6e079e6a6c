// Small random rasters with repeated, all-white and all-black rows: the bit map made
// from the run counts holds the raster's pixels, and the whole packet, packed as either
// program packs it, decodes to them again.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "packing_fixture.h"
#include "pk_builder.h"

using namespace packing_test;

namespace {

// Width and height run from 1 to 19 and are shared by all rows. After the first row about four
// rows in ten copy the row above, one in ten is all black or all white with even odds, and the
// rest have random pixels. A first row drawing k below 4 falls through to random pixels, as there
// is no row to copy.
std::vector<std::string> random_raster(std::mt19937& rng)
{
    std::uniform_int_distribution<int> size(1, 19), kind(0, 9), coin(0, 3);
    const int w = size(rng), h = size(rng);
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
        int k = kind(rng);
        if (r > 0 && k < 4) {
            rows.push_back(rows.back());
        } else if (k == 4) {
            rows.push_back(std::string(w, coin(rng) < 2 ? '*' : ' '));
        } else {
            std::string row;
            for (int x = 0; x < w; ++x)
                row.push_back(coin(rng) == 0 ? '*' : ' ');  // more white than black
            rows.push_back(row);
        }
    }
    return rows;
}

// The expected bit map, built from the pixels alone: rows run on without padding, the first pixel
// is the high bit, and only the last byte is filled out with zeros; 10 pixels give one full byte
// and a second whose 2 bits are shifted left by 6.
std::string bit_map_of(const std::vector<std::string>& rows)
{
    std::string bytes;
    int bits = 0;
    unsigned byte = 0;
    for (const std::string& row : rows)
        for (char pixel : row) {
            byte = 2 * byte + (pixel == '*');
            if (++bits % 8 == 0) {
                bytes.push_back(static_cast<char>(byte));
                byte = 0;
            }
        }
    if (bits % 8 != 0)
        bytes.push_back(static_cast<char>(byte << (8 - bits % 8)));
    return bytes;
}

} // namespace

TEST(PackingRasters, RandomRastersComeBackPixelForPixel)
{
    // A fixed seed repeats the same 3000 rasters on every run, so a failing raster number points
    // at the same raster again.
    std::mt19937 rng(4711);
    pk_sink sink;
    const std::string preamble = pk_preamble("", 10 << 20, 0, 272046, 272046);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::vector<std::string> rows = random_raster(rng);
        const std::vector<std::int32_t> counts = run_counts_of(rows);
        const std::int32_t w = static_cast<std::int32_t>(rows[0].size());
        const std::int32_t h = static_cast<std::int32_t>(rows.size());
        const bool black_first = rows[0][0] == '*';
        std::string what = "raster " + std::to_string(trial) + ":";
        for (const std::string& row : rows)
            what += " |" + row + "|";

        // The bit-map writer is checked alone before any packet; a false return means it met a
        // second repeat count in a row.
        ASSERT_TRUE(write_bitmap_counts(sink.pk, tables(), counts.data(), counts.size(), w, h,
                                        black_first)) << what;
        ASSERT_EQ(sink.take(), bit_map_of(rows)) << what;

        const pk_char_fields fields{trial % 256, 786432, 9 * 65536, 0, w, h, -1, h - 2};
        // Both tie rules must give packets that decode to the same rows, whichever encoding each
        // one picks.
        for (pk_tie tie : {pk_tie::packed_wins, pk_tie::bit_map_wins}) {
            const packet p = pack_packet(sink, fields, counts, black_first, tie);
            ASSERT_TRUE(p.length_ok) << what;
            const std::string font = preamble + p.bytes;
            const pk_decoded_font decoded = pk_decode(font + pk_postamble(font.size()));
            ASSERT_EQ(decoded.chars.at(0).rows, rows) << what;
        }
    }
}
