// Morvane on malformed PXL and TFM files: each stops with its message and exit code,
// reads nothing outside the words loaded, and leaves the PK file as far as it was
// written (no postamble).
#include "morvane_fixture.h"

using namespace morvane_test;

namespace {

// Code 65, 3 by 3 with an X pattern; b, code 66, has a blank last row.
const pk_glyph a = glyph(65, {"* *", " * ", "* *"});
const pk_glyph b = glyph(66, {"**", "**", "  "}, 1, 2, 0x60000);

std::vector<std::int32_t> font_words() { return pxl_file_words({a, b}); }

// The TFM file for a and b. Codes 65 and 66 take width indices 1 and 2 from the top byte of
// char_info, and width 0 is 0.
tfm_raw_file font_tfm_raw()
{
    tfm_raw_file t;
    t.header = {checksum, design_size_10pt};
    t.bc = 65;
    t.ec = 66;
    t.char_info = {1 << 24, 2 << 24};
    t.nw = 3;
    t.widths = {0, a.tfm, b.tfm};
    t.rest = {0, 0, 0};
    return t;
}

std::string font_tfm() { return tfm_words(font_tfm_raw()); }

// The number of words Morvane keeps: without the zero words at the end.
std::size_t kept(std::vector<std::int32_t> words)
{
    while (words.size() > 1 && words.back() == 0)
        words.pop_back();
    return words.size();
}

// The trailer is the last five words; the directory pointer is the one before the last.
const std::size_t trailer = 5;  // words

std::string packet_a() { return expected_packet(a, dx_pixels(a.tfm)); }

struct bad_case {
    const char* name;
    std::string pxl;
    std::string tfm;
    std::vector<std::string> lines;  // after the banner
    int exit_code;
    std::string pk;                  // the whole PK file
};

// from_end 1 is the last word and 2 the one before it, the directory pointer.
std::vector<std::int32_t> with(std::vector<std::int32_t> words, std::size_t from_end, std::int32_t value)
{
    words[words.size() - from_end] = value;
    return words;
}

std::vector<bad_case> pxl_cases()
{
    const std::vector<std::int32_t> w = font_words();
    const std::size_t n = w.size();
    const std::int32_t dir = w[n - 2];
    // Entries take four words each and are indexed by code, so code 66 starts at dir + 264.
    const std::int32_t b_entry = dir + 4 * 66;  // directory entry of code 66
    auto entry_word = [&](std::int32_t at, std::int32_t value) {
        std::vector<std::int32_t> v = w;
        v[static_cast<std::size_t>(at)] = value;
        return word_bytes(v);
    };
    const std::string bad = " PXL file is bad";
    const std::string pre = preamble();
    // The last three words are dropped, so the trailer is gone; the expected count uses kept
    // because the cut file ends in zero words.
    const std::vector<std::int32_t> cut(w.begin(), w.end() - 3);
    // Built with 256 entries; moving the pointer back by one entry of four words makes the
    // directory appear to hold one entry more.
    std::vector<std::int32_t> full = pxl_file_words({pxl_char_of(a), pxl_char_of(b)}, mag_300, checksum,
                                                    design_size_10pt, 256);
    full[full.size() - 2] -= 4;  // 257 entries
    // The first ten cases fail while loading, before any packet, so the PK file is empty. The last
    // four fail at code 66, after a's packet is written. "Cut inside a word" keeps 4n - 2 bytes,
    // which is n - 1 whole words.
    return {
        {"cut short", word_bytes(cut), font_tfm(), {read_line(kept(cut)), bad}, 3, ""},
        {"cut inside a word", word_bytes(w).substr(0, 4 * n - 2), font_tfm(), {read_line(n - 1), bad}, 3, ""},
        {"trailer identification", word_bytes(with(w, 1, 1002)), font_tfm(), {read_line(n), bad}, 3, ""},
        {"identification word only", word_bytes({pxl_id}), font_tfm(), {read_line(1), bad}, 3, ""},
        {"five words", word_bytes({pxl_id, 0, mag_300, 0, pxl_id}), font_tfm(), {read_line(5), bad}, 3, ""},
        {"directory pointer past the trailer", word_bytes(with(w, 2, static_cast<std::int32_t>(n - trailer + 4))),
         font_tfm(), {read_line(n), bad}, 3, ""},
        {"directory pointer negative", word_bytes(with(w, 2, -4)), font_tfm(), {read_line(n), bad}, 3, ""},
        {"directory pointer with high bits", word_bytes(with(w, 2, dir + 65536)), font_tfm(), {read_line(n), bad}, 3, ""},
        {"directory of whole entries", word_bytes(with(w, 2, dir + 1)), font_tfm(), {read_line(n), bad}, 3, ""},
        {"257 entries", word_bytes(full), font_tfm(), {read_line(full.size()), bad}, 3, ""},
        {"magnification too large", word_bytes(with(w, 4, INT32_MAX)), font_tfm(), {read_line(n), bad}, 3, ""},
        {"raster pointer past the file", entry_word(b_entry + 2, static_cast<std::int32_t>(n)), font_tfm(),
         {read_line(n), "[65] [66" + bad}, 3, pre + packet_a()},
        {"raster pointer negative", entry_word(b_entry + 2, -1), font_tfm(), {read_line(n), "[65] [66" + bad}, 3, pre + packet_a()},
        {"raster running past the file", entry_word(b_entry, (2 << 16) + 0xFFFF), font_tfm(),
         {read_line(n), "[65] [66" + bad}, 3, pre + packet_a()},
        {"raster of the width past the file", entry_word(b_entry, static_cast<std::int32_t>(0xFFFF0003u)), font_tfm(),
         {read_line(n), "[65] [66" + bad}, 3, pre + packet_a()},
    };
}

std::vector<bad_case> tfm_cases()
{
    const std::string pxl = word_bytes(font_words());
    const std::size_t n = font_words().size();
    const std::string bad = " TFM file is bad";
    const std::string pre = preamble();
    // Applies change to a fresh copy of the good TFM, so the cases do not affect each other.
    auto raw = [](auto change) {
        tfm_raw_file t = font_tfm_raw();
        change(t);
        return tfm_words(t);
    };
    const std::string tfm = font_tfm();
    // The first five cases stop at the character the TFM table lacks, with the packets before it
    // written. The others are rejected as a bad TFM file before any packet. The negative design
    // size case uses PXL checksum 5, so the checksum line comes before the failure.
    return {
        {"a character the TFM file lacks", pxl, raw([](tfm_raw_file& t) { t.ec = 65; t.char_info = {1 << 24}; }),
         {read_line(n), "[65] [66 Bad PXL file: character 66 doesn't exist"}, 3, pre + packet_a()},
        {"a code below the TFM's first", pxl, raw([](tfm_raw_file& t) { t.bc = 66; t.char_info = {2 << 24}; }),
         {read_line(n), "[65 Bad PXL file: character 65 doesn't exist"}, 3, pre},
        {"width index 0", pxl, raw([](tfm_raw_file& t) { t.char_info = {0, 2 << 24}; }),
         {read_line(n), "[65 Bad PXL file: character 65 doesn't exist"}, 3, pre},
        {"no characters (bc > ec)", pxl, raw([](tfm_raw_file& t) { t.bc = 67; t.ec = 66; t.char_info = {}; }),
         {read_line(n), "[65 Bad PXL file: character 65 doesn't exist"}, 3, pre},
        // Cut short, the TFM file reads as zeros: no character table.
        {"cut before the character table", pxl, tfm.substr(0, 4 * 8),
         {read_line(n), "[65 Bad PXL file: character 65 doesn't exist"}, 3, pre},
        {"empty", pxl, "", {read_line(n), bad}, 3, ""},
        {"a width of 16 design units", pxl, raw([](tfm_raw_file& t) { t.widths[2] = 0x1000000; }),
         {read_line(n), bad}, 3, ""},
        {"width 0 not 0", pxl, raw([](tfm_raw_file& t) { t.widths[0] = 1; }), {read_line(n), bad}, 3, ""},
        {"width index past the widths", pxl, raw([](tfm_raw_file& t) { t.char_info[1] = 3 << 24; }),
         {read_line(n), bad}, 3, ""},
        {"negative design size", word_bytes(pxl_file_words({pxl_char_of(a), pxl_char_of(b)}, mag_300, 5)),
         raw([](tfm_raw_file& t) { t.header[1] = -1; }),
         {read_line(n), "Checksum changed from 5 to 305419896", bad}, 3, ""},
        {"ec 256", pxl, raw([](tfm_raw_file& t) { t.bc = 0; t.ec = 256; }), {read_line(n), bad}, 3, ""},
        {"lh 32768", pxl, raw([](tfm_raw_file& t) { t.lh = 32768; }), {read_line(n), bad}, 3, ""},
        {"nw 257", pxl, raw([](tfm_raw_file& t) { t.nw = 257; }), {read_line(n), bad}, 3, ""},
        {"nw 0", pxl, raw([](tfm_raw_file& t) { t.nw = 0; }), {read_line(n), bad}, 3, ""},
    };
}

// Expects the banner followed by the case's lines. The PK file is compared with ==, so a mismatch
// reports the two sizes rather than the bytes.
void check(const bad_case& c)
{
    outcome o = run_morvane(c.pxl, c.tfm);
    EXPECT_EQ(o.run.exit_code, c.exit_code) << c.name << "\n" << o.run.output;
    std::vector<std::string> lines{banner};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(o.lines, lines) << c.name;
    // The PK file must exist even when the run stops before writing it.
    EXPECT_TRUE(o.pk_exists) << c.name;
    EXPECT_TRUE(o.pk == c.pk) << c.name << ": PK file of " << o.pk.size() << " bytes, expected " << c.pk.size();
}

} // namespace

TEST(MorvaneBadInput, BadPxlFiles)
{
    for (const bad_case& c : pxl_cases())
        check(c);
}

TEST(MorvaneBadInput, BadTfmFiles)
{
    for (const bad_case& c : tfm_cases())
        check(c);
}

// Cut short in its widths, a TFM file reads as zeros: the missing width is 0.
// Headers of 0 or 1 words are accepted: what they lack is not compared.
TEST(MorvaneBadInput, ShortTfmFilesReadAsZeros)
{
    const std::vector<std::int32_t> w = font_words();
    std::string tfm = font_tfm();
    // Removes 16 bytes: b's width and the three words after it. The width then reads as 0, so b's
    // packet gets TFM width 0, dx 0 and a "Width changed" line.
    tfm = tfm.substr(0, tfm.size() - 4 * 4);  // the last width and what follows
    outcome o = run_morvane(word_bytes(w), tfm);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    pk_glyph b0 = b;
    b0.tfm = 0;
    const std::string pre = preamble();
    std::string body = pre + packet_a() + expected_packet(b0, 0);
    EXPECT_EQ(o.pk, body + ending(body.size()));
    EXPECT_EQ(o.lines, (std::vector<std::string>{banner, read_line(w.size()),
                                                 "[65] [66Width for char 66 changed from 393216 to 0", "]  ",
                                                 written_line(o.pk.size())}));

    // With lh 1 only the checksum is present, so PXL checksum 77 is replaced and reported. With lh
    // 0 it stays 77. The design size 5 << 20 comes from the PXL file either way.
    for (int lh : {0, 1}) {
        tfm_raw_file t = font_tfm_raw();
        t.lh = lh;
        t.header.resize(static_cast<std::size_t>(lh));
        const std::string pxl = word_bytes(pxl_file_words({pxl_char_of(a), pxl_char_of(b)}, mag_300, 77, 5 << 20));
        o = run_morvane(pxl, tfm_words(t));
        ASSERT_EQ(o.run.exit_code, 0) << lh << "\n" << o.run.output;
        std::vector<std::string> lines{banner, read_line(w.size())};
        if (lh == 1)
            lines.push_back("Checksum changed from 77 to 305419896");
        lines.push_back("[65] [66]  ");
        lines.push_back(written_line(o.pk.size()));
        EXPECT_EQ(o.lines, lines) << lh;
        const pk_decoded_font font = pk_decode(o.pk);
        EXPECT_EQ(font.checksum, lh == 1 ? checksum : 77) << lh;
        EXPECT_EQ(font.design_size, 5 << 20) << lh;
    }
}

// The cells hold 262142 words: a file of one word more stops the loading; one that
// fits but whose character needs more room stops the packing.
TEST(MorvaneBadInput, FilesOutgrowingTheCells)
{
    // 262143 words, one more than the 262142 cells, so loading stops and no PK bytes are written.
    std::vector<std::int32_t> words(262143, 0);
    words[0] = pxl_id;
    outcome o = run_morvane(word_bytes(words), "");
    EXPECT_EQ(o.run.exit_code, 3);
    EXPECT_EQ(o.lines, (std::vector<std::string>{
                           banner, " Morvane memory size exceeded on load of pixel file [max_mem_size=262142]!"}));
    EXPECT_EQ(o.pk, "");

    // At 262142 words the file fits, but every word but the first is zero, so it is read as one
    // word and rejected as bad.
    words.pop_back();
    o = run_morvane(word_bytes(words), "");
    EXPECT_EQ(o.run.exit_code, 3);
    EXPECT_EQ(o.lines, (std::vector<std::string>{banner, read_line(1), " PXL file is bad"}));

    // A column 65535 rows high behind 140000 words of other rasters: its row classes
    // do not fit behind the file.
    pxl_char tall;
    // One pixel wide and 65535 rows high, each row word with only its top bit set, which makes
    // every row one black pixel.
    tall.code = 64;
    tall.entry.width = 1;
    tall.entry.height = 0xFFFF;
    tall.entry.tfm_width = width_half;
    tall.raster.assign(0xFFFF, word_of(0x80000000u));
    // Height 0, so its 140000 zero words only take room in the cells.
    pxl_char filler;  // raster words that no character uses
    filler.code = 63;
    filler.entry.width = 32;
    filler.entry.height = 0;
    filler.raster.assign(140000, 0);
    o = run_morvane(word_bytes(pxl_file_words({filler, tall})), tfm_of({{63, width_half}, {64, width_half}}));
    EXPECT_EQ(o.run.exit_code, 3);
    ASSERT_EQ(o.lines.size(), 3u) << o.run.output;
    EXPECT_EQ(o.lines[2], "[63] [64 Out of memory while building repeat counts [max_mem_size=262142]!");
    // Code 63 is written as an empty 32-wide packet before code 64 runs out of cells.
    pk_glyph empty = glyph(63, {});
    empty.w = 32;
    EXPECT_EQ(o.pk, preamble() + expected_packet(empty, dx_pixels(width_half)));
}

// An escapement beyond what a PK reader holds (dx x 65536 in 32 bits): widths of 15
// design units of 1000 points at 300 pixels per inch, 62266 pixels either way.
TEST(MorvaneBadInput, EscapementTooLarge)
{
    // 1000 points as a fix_word. 0xF00000 is 15 << 20, so each width is 15 design units, or 15000
    // points, about 62266 pixels at 300 per inch. That times 65536 is about 4.08e9, above 2^31.
    const std::int32_t ds = 1000 << 20;
    for (std::int32_t width : {0xF00000, -0xF00000}) {
        pxl_char c = pxl_char_of(a);
        // PXL width 0 and design size 0, so the escapement comes from the TFM width and design
        // size.
        c.entry.tfm_width = 0;
        const std::string pxl = word_bytes(pxl_file_words({c}, mag_300, checksum, 0));
        outcome o = run_morvane(pxl, tfm_of({{65, width}}, checksum, ds));
        EXPECT_EQ(o.run.exit_code, 3) << width;
        EXPECT_EQ(o.lines, (std::vector<std::string>{
                               banner, read_line(pxl_file_words({a}).size()),
                               "[65 Escapement of character 65 too large: " +
                                   std::to_string(dx_pixels(width, mag_300, ds)) + " pixels"}))
            << width;
        // Only the preamble, with the TFM's design size, is written before the failure.
        EXPECT_EQ(o.pk, preamble(ds)) << width;
    }
}
