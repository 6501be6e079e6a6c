// The PXL directory words, against literal values: the other tests build their
// expected files with the same packing, so its layout is pinned here.
#include <gtest/gtest.h>

#include "pxl_format.h"
#include "tessaro_fixture.h"

using namespace tessaro_test;

TEST(PxlFormat, DirectoryEntryWords)
{
    struct entry_case { pxl_char_entry entry; std::uint32_t words[4]; };
    const entry_case cases[] = {
        {{3, 5, -2, -1, 7, 0x80000}, {0x00030005, 0xFFFEFFFF, 7, 0x80000}},
        {{65535, 65535, 32767, -32768, 1, -1}, {0xFFFFFFFF, 0x7FFF8000, 1, 0xFFFFFFFF}},
        {{0, 1, -32768, 32767, 100, 0}, {0x00000001, 0x80007FFF, 100, 0}},
    };
    for (const entry_case& c : cases) {
        std::int32_t words[4];
        pxl_pack_entry(c.entry, words);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(static_cast<std::uint32_t>(words[k]), c.words[k]) << k;
        const pxl_char_entry back = pxl_unpack_entry(words);
        EXPECT_EQ(back.width, c.entry.width);
        EXPECT_EQ(back.height, c.entry.height);
        EXPECT_EQ(back.x_offset, c.entry.x_offset);
        EXPECT_EQ(back.y_offset, c.entry.y_offset);
        EXPECT_EQ(back.raster_pointer, c.entry.raster_pointer);
        EXPECT_EQ(back.tfm_width, c.entry.tfm_width);
    }
    EXPECT_EQ(pxl_words_per_row(0), 0);
    EXPECT_EQ(pxl_words_per_row(1), 1);
    EXPECT_EQ(pxl_words_per_row(32), 1);
    EXPECT_EQ(pxl_words_per_row(33), 2);
    EXPECT_EQ(pxl_words_per_row(6400), 200);
    EXPECT_EQ(pxl_words_per_row(6401), 201);
}

TEST(PxlFormat, TessaroWritesTheWordsItself)
{
    // One 33 x 1 character, code 1, offsets -2 and -1: every word of the file literally.
    pk_glyph g = glyph(1, {"*" + std::string(31, ' ') + "*"}, -2, -1, 0x0ABCDE);
    const std::string pk = font_of(pk_character(g, pk_packet_form::short_form, {-1, true}));
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::vector<std::uint32_t> expected = {
        1001,                                    // identification
        0x80000000, 0x80000000,                  // the row: pixels 0 and 32
        0, 0, 0, 0,                              // code 0 absent
        0x00210001, 0xFFFEFFFF, 1, 0x0ABCDE,     // code 1
        342391, 1500, 10 << 20, 3, 1001,         // trailer (checksum octal 1234567)
    };
    std::vector<std::int32_t> words;
    for (std::uint32_t w : expected)
        words.push_back(static_cast<std::int32_t>(w));
    EXPECT_EQ(o.out_file, word_bytes(words));
}
