// Morvane's packets: run counts and repeat counts from the PXL rows, the encoding and
// the packet form chosen, byte for byte.
#include "morvane_fixture.h"

using namespace morvane_test;

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
        s += ' ';
    }
    return s;
}

// The bytes of one character packet in Morvane's output: what follows the preamble
// up to the postamble.
std::string packet_bytes(const outcome& o)
{
    const std::size_t start = preamble().size();
    const std::size_t post = o.pk.find('\xF5', start);
    return post == std::string::npos ? std::string() : o.pk.substr(start, post - start);
}

// A short-form packet header: flag, pl, code 65, TFM width 0.5, dx 21 (half of 10
// points at 300 dpi is 20.75 pixels), w, h, hoff, voff.
std::string short_header(int flag, int pl, int w, int h, int hoff = 0, int voff = 0)
{
    std::string s;
    for (int b : {flag, pl, 65, 0x08, 0x00, 0x00, 21, w, h, hoff & 255, voff & 255})
        s.push_back(static_cast<char>(b));
    return s;
}

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

struct packet_case {
    const char* name;
    pxl_char character;
    std::string packet;
};

pxl_char raw_char(std::int32_t w, std::int32_t h, std::vector<std::int32_t> raster,
                  std::int32_t hoff = 0, std::int32_t voff = 0)
{
    pxl_char c;
    c.code = 65;
    c.entry.width = static_cast<std::uint16_t>(w);
    c.entry.height = static_cast<std::uint16_t>(h);
    c.entry.x_offset = static_cast<std::int16_t>(hoff);
    c.entry.y_offset = static_cast<std::int16_t>(voff);
    c.entry.tfm_width = width_half;
    c.raster = std::move(raster);
    return c;
}

pxl_char picture(std::vector<std::string> rows) { return pxl_char_of(glyph(65, std::move(rows))); }

const std::int32_t row_a = word_of(0x3FC00000);          // ..********
const std::int32_t row_a_padded = word_of(0x3FC00001);   // the same ten pixels, a padding bit set

std::vector<packet_case> packet_cases()
{
    return {
        // Packed and bit map are both one byte: the bit map wins.
        {"1 by 1 black", picture({"*"}), short_header(224, 9, 1, 1) + bytes({0x80})},
        // No pixels: an empty bit map, with the directory's size and offsets.
        {"w = 0 with a raster pointer", raw_char(0, 5, {}, 3, -2), short_header(224, 8, 0, 5, 3, -2)},
        {"h = 0 with a raster pointer", raw_char(7, 0, {}, -1, 4), short_header(224, 8, 7, 0, -1, 4)},
        // The one count 100: two nybbles up to dyn_f 7, three from 8 on.
        {"all white 10 by 10", picture(std::vector<std::string>(10, "          ")),
         short_header(112, 9, 10, 10) + bytes({0xDC})},
        // Counts 10, -2, 2, 6, 12 after the leading white run of 0: the repeat count
        // follows the run that ends at the first colour change of the repeated row,
        // here its first pixel.
        {"three identical rows", picture({"**********", "..******..", "..******..", "..******..", ".........."}),
         short_header(216, 11, 10, 5) + bytes({0xAE, 0x22, 0x6C})},
        // Counts 10, 30, 10: all-black rows are one run, never repeated.
        {"three all-black rows", picture({"..........", "**********", "**********", "**********", ".........."}),
         short_header(176, 10, 10, 5) + bytes({0xAD, 0x2A})},
        // Counts 2, -1, 8: the second row repeats the first.
        {"two equal rows", raw_char(10, 2, {row_a, row_a}), short_header(208, 10, 10, 2) + bytes({0x2F, 0x80})},
        // Counts 2, 8, 2, 8: rows that differ only in a padding bit are not equal.
        {"rows differing in padding bits", raw_char(10, 2, {row_a, row_a_padded}),
         short_header(208, 10, 10, 2) + bytes({0x28, 0x28})},
        // Counts 1, -1, 1, 1, 3: five nybbles against a bit map of two bytes.
        {"3 by 3 bit map", picture({".*.", ".*.", "***"}), short_header(224, 10, 3, 3) + bytes({75, 128})},
        // Counts 2, -2, 4, 2, 10, 4, 2 at dyn_f 13: four bytes against a bit map of five.
        {"8 by 5", picture({"..****..", "..****..", "..****..", "********", "**....**"}),
         short_header(208, 12, 8, 5) + bytes({46, 36, 42, 66})},
        // A black first pixel of a bit map: no black-first bit, the first bit black.
        {"bit map starting black", picture({"*.", ".*"}), short_header(224, 9, 2, 2) + bytes({0x90})},
    };
}

} // namespace

TEST(MorvanePacking, WorkedExamplesGiveTheirBytes)
{
    for (const packet_case& c : packet_cases()) {
        const std::string pxl = word_bytes(pxl_file_words({c.character}));
        outcome o = run_morvane(pxl, tfm_of({{65, width_half}}));
        ASSERT_EQ(o.run.exit_code, 0) << c.name << "\n" << o.run.output;
        EXPECT_EQ(hex(packet_bytes(o)), hex(c.packet)) << c.name;
    }
}

// Characters across the packet forms and raster sizes, each checked against the
// packet worked out independently from its picture.
TEST(MorvanePacking, PacketsFollowTheRules)
{
    auto pattern = [](int w, int h, auto black) {
        std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), ' '));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (black(x, y))
                    rows[y][x] = '*';
        return rows;
    };
    unsigned seed = 12345;
    auto noise = [&seed](int, int) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 1;
    };
    struct form_case {
        const char* name;
        pk_glyph g;
        std::int32_t magnification;
    };
    const std::vector<form_case> cases = {
        {"a disc", glyph(65, pattern(40, 40, [](int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 300; }), 2, 35), mag_300},
        {"33 pixels wide", glyph(66, pattern(33, 3, [](int x, int) { return x == 32 || x == 0; })), mag_300},
        {"64 pixels wide, stripes", glyph(67, pattern(64, 20, [](int x, int y) { return (x / 3 + y / 4) % 2; })), mag_300},
        {"a run across many rows", glyph(68, pattern(50, 30, [](int x, int y) { return y > 3 && y < 26 && (x > 45 || y % 7 == 0); })), mag_300},
        {"long runs: large packed numbers", glyph(69, pattern(200, 200, [](int x, int y) { return x == 199 && y % 50 == 0; })), mag_300},
        {"hoff -129: extended short form", glyph(70, pattern(4, 4, [](int x, int y) { return x == y; }), -129, 3), mag_300},
        {"300 wide: extended short form", glyph(71, pattern(300, 2, [](int x, int) { return x % 97 == 1; })), mag_300},
        {"dx 389: extended short form", glyph(72, pattern(5, 5, [](int x, int) { return x == 2; }), 0, 0, 0xF0000), 15000},
        {"negative TFM width: long form", glyph(73, pattern(5, 5, [](int x, int) { return x == 2; }), 0, 0, -0x40000), mag_300},
        {"noise: a bit map", glyph(74, pattern(120, 90, noise)), mag_300},
        {"raster over 1015 bytes", glyph(75, pattern(100, 100, noise)), mag_300},
        {"code 255", glyph(255, pattern(3, 3, [](int x, int y) { return x != y; })), mag_300},
    };
    for (const form_case& c : cases) {
        const std::string pxl = word_bytes(pxl_file_words({c.g}, c.magnification));
        outcome o = run_morvane(pxl, tfm_of({{c.g.code, c.g.tfm}}));
        ASSERT_EQ(o.run.exit_code, 0) << c.name << "\n" << o.run.output;
        const std::string expected = expected_pk({c.g}, c.magnification,
                                                 static_cast<std::int32_t>(std::llround(c.magnification * 65536.0 / 72.27 / 5)));
        EXPECT_EQ(hex(o.pk), hex(expected)) << c.name;
        const pk_decoded_font font = pk_decode(o.pk);
        ASSERT_EQ(font.chars.size(), 1u) << c.name;
        EXPECT_EQ(font.chars[0].rows, pk_decode(pk_font("", 0, 0, 0, 0, {c.g})).chars[0].rows) << c.name;
    }
}

// A row of 1024 alternating pixels and its shifted twin make every pixel a run: the
// list of counts outgrows the cells before the packet is begun.
TEST(MorvanePacking, RunCountsOutgrowingTheCells)
{
    std::vector<std::int32_t> raster;
    const int h = 300;
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < 32; ++k)
            raster.push_back(word_of(y % 2 ? 0x55555555u : 0xAAAAAAAAu));
    const std::vector<std::int32_t> words = pxl_file_words({raw_char(1024, h, raster)});
    outcome o = run_morvane(word_bytes(words), tfm_of({{65, width_half}}));
    EXPECT_EQ(o.run.exit_code, 3);
    EXPECT_EQ(o.lines, (std::vector<std::string>{
                           banner, read_line(words.size()),
                           "[65 Out of memory while saving character counts [max_mem_size=262142]!"}));
    EXPECT_EQ(o.pk, preamble());
}
