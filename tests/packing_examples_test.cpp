// Whole character packets from run counts: the encoding chosen, the flag byte, the
// header and the raster bytes, as Kestrine (packed form on equal sizes) and Morvane
// (bit map on equal sizes) write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packing_fixture.h"

using namespace packing_test;

namespace {

constexpr std::int32_t width_075 = 786432;  // 0.75 of the design size: bytes 12, 0, 0
constexpr std::int64_t pixel = 65536;

pk_char_fields fields_of(std::int32_t w, std::int32_t h, std::int32_t hoff, std::int32_t voff)
{
    pk_char_fields f;
    f.code = 65;
    f.tfm_width = width_075;
    f.dx = 9 * pixel;
    f.w = w;
    f.h = h;
    f.hoff = hoff;
    f.voff = voff;
    return f;
}

} // namespace

TEST(PackingExamples, RastersGiveTheirExactPackets)
{
    constexpr pk_tie kestrine = pk_tie::packed_wins;
    constexpr pk_tie morvane = pk_tie::bit_map_wins;
    struct example {
        const char* what;
        pk_tie tie;
        pk_char_fields fields;
        std::vector<std::int32_t> counts;
        bool turn_on;
        std::vector<int> bytes;  // the whole packet
    };
    const std::vector<example> examples = {
        {"empty raster", kestrine, fields_of(0, 0, 0, 0), {}, false,
         {224, 8, 65, 12, 0, 0, 9, 0, 0, 0, 0}},
        {"PXL character of width 0", morvane, fields_of(0, 4, 2, 3), {}, false,
         {224, 8, 65, 12, 0, 0, 9, 0, 4, 2, 3}},
        // 1 byte packed against 1 byte of bit map: Kestrine keeps the packed form, and
        // dyn_f 1..13 all cost 1 nybble, so 13.
        {"1x1 black, packed", kestrine, fields_of(1, 1, 0, 0), {1}, true,
         {216, 9, 65, 12, 0, 0, 9, 1, 1, 0, 0, 0x10}},
        {"1x1 black, bit map", morvane, fields_of(1, 1, 0, 0), {1}, true,
         {224, 9, 65, 12, 0, 0, 9, 1, 1, 0, 0, 0x80}},
        // .X. .X. XXX: 5 nybbles packed (3 bytes) against a bit map of 2.
        {"3x3 with a repeated row", kestrine, fields_of(3, 3, -1, 2), {1, -1, 1, 1, 3}, false,
         {224, 10, 65, 12, 0, 0, 9, 3, 3, 255, 2, 75, 128}},
        // X.X .X. X.X: a bit map that begins black has no black-first bit.
        {"3x3 bit map beginning black", kestrine, fields_of(3, 3, 0, 2),
         {1, 1, 1, 1, 1, 1, 1, 1, 1}, true,
         {224, 10, 65, 12, 0, 0, 9, 3, 3, 0, 2, 0xAA, 0x80}},
        // XXX .X. .X. XXX: the repeat count follows the black run that ends with the
        // first row, so the repeated row starts with a change of colour.
        {"bit map with a repeat at a row start", kestrine, fields_of(3, 4, 0, 3),
         {3, -1, 1, 1, 1, 3}, true,
         {224, 10, 65, 12, 0, 0, 9, 3, 4, 0, 3, 0xE9, 0x70}},
        // ..XXXX.. three times, XXXXXXXX, XX....XX: costs 15 15 11 11 9 9 9 9 9 9 8 8 8 8.
        {"8x5, packed", kestrine, fields_of(8, 5, 0, 4), {2, -2, 4, 2, 10, 4, 2}, false,
         {208, 12, 65, 12, 0, 0, 9, 8, 5, 0, 4, 46, 36, 42, 66}},
        {"8x5, packed for Morvane too", morvane, fields_of(8, 5, 0, 4),
         {2, -2, 4, 2, 10, 4, 2}, false,
         {208, 12, 65, 12, 0, 0, 9, 8, 5, 0, 4, 46, 36, 42, 66}},
        // One count 100: 2 nybbles up to dyn_f 7, then 3.
        {"all-white 10x10", morvane, fields_of(10, 10, 0, 9), {100}, false,
         {112, 9, 65, 12, 0, 0, 9, 10, 10, 0, 9, 0xDC}},
    };
    for (const example& e : examples) {
        packet p = pack_packet(e.fields, e.counts, e.turn_on, e.tie);
        EXPECT_EQ(p.bytes, bytes_of(e.bytes)) << e.what;
        EXPECT_TRUE(p.length_ok) << e.what;
        EXPECT_TRUE(p.bitmap_ok) << e.what;
    }
}

TEST(PackingExamples, PackedNumbersTakeTheNybblesOfTheirRange)
{
    struct numbers {
        int dyn_f;
        std::vector<std::int32_t> counts;
        std::vector<int> bytes;
    };
    const std::vector<numbers> cases = {
        // 5; 50 (11, 9); 200 (0, 7, 15); repeat once (15); repeat 3 times (14, 3).
        {8, {5, 50, 200, -1, 5, -3, 5}, {0x5B, 0x90, 0x7F, 0xF5, 0xE3, 0x50}},
        {0, {1}, {0x10}},
        {0, {208}, {0xDF}},              // the last two-nybble number
        {0, {209}, {0x01, 0x00}},        // the first large number: 0, 1, 0
        {13, {13}, {0xD0}},
        {13, {14}, {0x01, 0x00}},        // no two-nybble range at all
        {13, {-14, 14}, {0xE0, 0x10, 0x01, 0x00}},  // a large repeat count
        {0, {4288}, {0x00, 0xFF, 0xF0}}, // j - 193 = FFF: 0 0 F F F
        {0, {4289}, {0x00, 0x01, 0x00, 0x00}},  // j - 193 = 1000: one digit more
        // The largest count: j - 178 + 15 = 7FFFFF5C, 15 nybbles.
        {2, {2147483647}, {0x00, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xF5, 0xC0}},
    };
    pk_sink sink;
    for (const numbers& c : cases) {
        write_packed_counts(sink.pk, c.counts.data(), c.counts.size(), c.dyn_f);
        EXPECT_EQ(sink.take(), bytes_of(c.bytes)) << "dyn_f " << c.dyn_f << ", first count "
                                                   << c.counts.front();
    }
}

TEST(PackingExamples, BitMapStopsAtASecondRepeatCountInARow)
{
    // Row X.X carries two repeat counts, after each of its first two runs.
    const std::vector<std::int32_t> counts = {1, -1, 1, -1, 1, 6};
    pk_sink sink;
    EXPECT_FALSE(write_bitmap_counts(sink.pk, tables(), counts.data(), counts.size(), 3, 3, true));
}

TEST(PackingExamples, BitMapOfTooFewCountsEndsWhite)
{
    const std::vector<std::int32_t> counts = {4};
    pk_sink sink;
    EXPECT_TRUE(write_bitmap_counts(sink.pk, tables(), counts.data(), counts.size(), 3, 3, true));
    EXPECT_EQ(sink.take(), bytes_of({0xF0, 0x00}));
}

TEST(PackingExamples, PackedCountsLeaveTheBufferAsSingleBytesWould)
{
    // Counts of every kind, tabled or not, at every place of a group of four, so that
    // the words cross the end of the file's buffer at every byte: the bytes are those
    // written alone, and a run that stops there leaves the buffers that put_byte would
    // have sent, no more.
    std::vector<std::int32_t> counts;
    for (int k = 0; k < 9; ++k)
        counts.insert(counts.end(), {5, 300, 2000, -1, 7, 12, -3, 100000, 1, 1000, 13});
    const int dyn_f = 8;
    pk_sink alone;
    write_packed_counts(alone.pk, counts.data(), counts.size(), dyn_f);
    const std::string packed = alone.take();
    for (std::size_t before = file_buffer_size - 24; before <= file_buffer_size; ++before) {
        std::string kept;
        std::string whole;
        for (const bool closed : {false, true}) {
            temp_dir dir;
            std::size_t written = 0;
            {
                byte_file f;
                assign_file(f, dir / "out");
                ASSERT_TRUE(open_write(f));
                for (std::size_t k = 0; k < before; ++k)
                    put_byte(f, static_cast<std::uint8_t>(k));
                write_packed_counts(f, counts.data(), counts.size(), dyn_f);
                written = file_position(f);
                if (closed)
                    close_file(f);
            }
            (closed ? whole : kept) = read_file(dir / "out");
            ASSERT_EQ(written, before + packed.size()) << before << " bytes before";
        }
        EXPECT_EQ(whole.substr(before), packed) << before << " bytes before";
        const std::size_t sent = (before + packed.size() - 1) / file_buffer_size * file_buffer_size;
        EXPECT_EQ(kept, whole.substr(0, sent)) << before << " bytes before";
    }
}
