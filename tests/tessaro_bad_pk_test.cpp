// Tessaro on malformed PK files: one "Bad PK file" line, exit code 3, and a PXL file
// holding exactly the identification word and the raster words written before; a file
// that does not begin as a PK file stops the run before the PXL file is created.
#include <cerrno>
#include <filesystem>
#include <map>

#include "tessaro_fixture.h"

using namespace tessaro_test;

namespace {

// The low three bits of the flag byte: 0 is the short packet form with the high bits of its length
// left at zero, and 7 is the long form.
constexpr int short_form = 0;
constexpr int long_form = 7;

// A packet from its parts; the packet length is right unless pl_change says otherwise.
std::string packet(int form, int dyn_f, bool turn_on, std::int32_t code, std::int32_t w,
                   std::int32_t h, const std::string& raster, std::int64_t pl_change = 0)
{
    pk_raw_packet p;
    // The flag carries dyn_f in its upper nybble, 8 when the first run is black, and the form in
    // its low bits. For example, dyn_f 13, black and short form give 13 * 16 + 8 + 0 = 216.
    p.flag = dyn_f * 16 + (turn_on ? 8 : 0) + form;
    p.code = code;
    p.tfm = 0x80000;
    p.w = w;
    p.h = h;
    p.raster = raster;
    // The length is computed from the flag and the raster size, so pl_change shifts it away from
    // the true value. With -1 the packet ends one raster byte early, and with a positive change it
    // claims bytes that belong to whatever follows.
    p.pl = pk_packet_length(p.flag, raster.size()) + pl_change;
    return pk_packet(p);
}

// Builds a short-form packet whose first run is black and whose raster is the given nybbles. With
// dyn_f 13 the nybbles 1 to 13 are run counts as written and 14 and 15 are repeat counts, which
// makes the nybble lists in the cases below easy to trace.
std::string packed(std::int32_t code, std::int32_t w, std::int32_t h, std::vector<int> nybbles,
                   std::int64_t pl_change = 0, int dyn_f = 13)
{
    return packet(short_form, dyn_f, true, code, w, h, pk_nybbles(nybbles), pl_change);
}

// Keeps the bit pattern of an unsigned literal, so a row word with its top bit set can sit in a
// list beside -1 and 0.
std::int32_t word(std::uint32_t w) { return static_cast<std::int32_t>(w); }

// Takes its first list by value and appends to that copy, so neither argument changes.
std::vector<std::int32_t> concat_words(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Character 65, a 3 x 3 bit map of two raster bytes, and its three PXL words.
const pk_glyph a = glyph(65, {"* *", " * ", "* *"});
// Each row fills the top bits of its own word. "* *" is bits 101, which gives 0xA0000000, and " *
// " is 010, which gives 0x40000000.
const std::vector<std::int32_t> a_words = {word(0xA0000000), word(0x40000000), word(0xA0000000)};

struct bad_case {
    // Printed with every failed expectation so that a failure names its case.
    const char* name;
    // The whole content of the PK file, preamble included when the case wants one.
    std::string pk;
    std::vector<std::string> lines;     // after the banner
    std::vector<std::int32_t> pxl;      // the words after 1001
};

std::vector<bad_case> bad_cases()
{
    // Every case that is meant to get past the header begins with this preamble; the cases that
    // cut it short take a prefix of it.
    const std::string pre = preamble();
    const std::string a_packet = pk_character(a, pk_packet_form::short_form, {14, false});
    const std::string a_packet_long = pk_character(a, pk_packet_form::long_form, {14, false});
    // The 3 x 3 bit map is 9 bits, so the last two bytes of the short-form packet are its raster
    // and everything before them is the header.
    const std::string a_raster = a_packet.substr(a_packet.size() - 2);
    const std::string a_head = a_packet.substr(0, a_packet.size() - 2);
    // With dyn_f 13, each zero nybble only lengthens the prefix of a large run count, so twenty
    // zero bytes never finish a count before the packet ends.
    std::string zeros_then_nothing(20, '\0');
    // Rows of four words: a bit map of 19 bytes holds its first row and 52 pixels of
    // the second; run counts that end 40 pixels into the second row.
    const std::string wide_bits(19, '\xFF');
    // A width of 100 takes four words a row, 3 * 32 + 4, and the last word holds its 4 pixels in
    // the top bits. The 52 pixels of the second row fill one more whole word, which is why one
    // case expects this row followed by a single -1.
    const std::vector<std::int32_t> wide_row = {-1, -1, -1, word(0xF0000000)};
    // 9000 rows of 2 pixels, each a black and a white run: 9000 raster bytes, more than
    // two buffers of the PK file, of which the packet holds 8000 (or the file ends there).
    std::vector<int> ones(18000, 1);
    // Each pair of 1 nybbles is one black pixel and one white pixel, a row of "* ", so the 18000
    // nybbles pack into 9000 bytes.
    const std::string tall_raster = pk_nybbles(ones);
    const std::string tall_packet = packet(long_form, 13, true, 66, 2, 9000, tall_raster);
    // Cutting the packet or the file 1000 bytes short leaves 8000 raster bytes, which is 16000
    // nybbles and so 8000 complete rows of one word each, 0x80000000.
    const std::vector<std::int32_t> tall_rows(8000, word(0x80000000));
    // When a fault is found inside a raster, the progress entry stays open as "[65 ". When it is
    // found after the character is complete, the entry is closed as "[65]  ". The expected words
    // are only the rows finished before the stop. For "last run 5 pixels past the raster" at width
    // 8 and height 2, runs of 8 black and 13 white cover 21 of 16 pixels: the row 0xFF000000 and
    // the white row 0 are written first, and the 5 extra pixels then stop the run.
    return {
        {"preamble ends in the comment", pre.substr(0, 8), {" Bad PK file: Unexpected end of file!"}, {}},
        {"preamble ends in vppp", pre.substr(0, pre.size() - 1), {" Bad PK file: Unexpected end of file!"}, {}},
        {"no postamble", pre + a_packet, {"[65]  Bad PK file: Unexpected end of file!"}, a_words},
        {"undefined command 248", pre + a_packet + "\xF8", {"[65]  Bad PK file: Unexpected 248!"}, a_words},
        {"undefined command 255", pre + "\xFF", {" Bad PK file: Unexpected 255!"}, {}},
        {"second preamble", pre + "\xF6\xF7", {" Bad PK file: Unexpected 247!"}, {}},
        {"file ends in a packet header", pre + a_packet.substr(0, 5), {" Bad PK file: Unexpected end of file!"}, {}},
        {"file ends in a special", pre + "\xF0\x10" + "abc", {" Bad PK file: Unexpected end of file!"}, {}},
        {"xxx4 longer than the file", pre + "\xF3\x7F\xFF\xFF\xFF" + "abc", {" Bad PK file: Unexpected end of file!"}, {}},
        {"file ends in a bit map", pre + a_packet.substr(0, a_packet.size() - 1),
         {"[65 Bad PK file: Unexpected end of file!"}, {a_words[0], a_words[1]}},
        {"packet longer than its raster", font_of(packet(short_form, 14, false, 65, 3, 3, a_raster + std::string(1, '\0'), 0)),
         {"[65]  Bad PK file: Bad packet length!"}, a_words},
        {"packet length too short for its bit map", font_of(packet(short_form, 14, false, 65, 3, 3, a_raster, -1)),
         {"[65 Bad PK file: Bad packet length!"}, {a_words[0], a_words[1]}},
        {"packet length too short in the long form",
         font_of(packet(long_form, 14, false, 65, 3, 3, a_raster, -1)),
         {"[65 Bad PK file: Bad packet length!"}, {a_words[0], a_words[1]}},
        {"run counts end before the last pixel", font_of(packed(66, 4, 2, {3})),
         {"[66 Bad PK file: Bad packet length!"}, {}},
        {"run counts end before the last row", font_of(packed(66, 4, 2, {2, 2})),
         {"[66 Bad PK file: Bad packet length!"}, {word(0xC0000000)}},
        {"last run 5 pixels past the raster", font_of(packed(66, 8, 2, {8, 13})),
         {"[66 Bad PK file: More bits than required!"}, {word(0xFF000000), 0}},
        {"last run covers one more whole row", font_of(packed(66, 4, 1, {1, 8})),
         {"[66 Bad PK file: More bits than required!"}, {word(0x80000000)}},
        {"huge run count", font_of(packed(66, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         {"[66 Bad PK file: More bits than required!"}, {word(0xF0000000)}},
        {"endless zero nybbles", font_of(packet(short_form, 13, true, 66, 4, 1, zeros_then_nothing)),
         {"[66 Bad PK file: Bad packet length!"}, {}},
        {"repeat count past the last row", font_of(packed(66, 4, 2, {14, 3, 1, 2, 5})),
         {"[66 Bad PK file: More bits than required!"}, {}},
        {"repeat count on the last row", font_of(packed(66, 4, 2, {1, 2, 1, 15, 1, 2, 1})),
         {"[66 Bad PK file: More bits than required!"}, {word(0x90000000)}},
        {"huge repeat count", font_of(packed(66, 4, 2, {14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4})),
         {"[66 Bad PK file: More bits than required!"}, {}},
        {"repeat count inside a repeat count (14 14)", font_of(packed(66, 4, 2, {14, 14, 1, 4, 4})),
         {"[66 Bad PK file: Nested repeat counts!"}, {}},
        {"repeat count inside a repeat count (14 15)", font_of(packed(66, 4, 2, {14, 15, 4, 4})),
         {"[66 Bad PK file: Nested repeat counts!"}, {}},
        {"second repeat count for a row (15 15)", font_of(packed(66, 4, 3, {15, 1, 15, 3, 8})),
         {"[66 Bad PK file: Second repeat count for this row!"}, {}},
        {"second repeat count for a row (14 14)", font_of(packed(66, 4, 3, {14, 2, 1, 14, 1, 3})),
         {"[66 Bad PK file: Second repeat count for this row!"}, {}},
        {"widest, tallest raster without data (packed)",
         font_of(packet(long_form, 5, false, 7, 6400, 65535, "")),
         {"[7 Bad PK file: Bad packet length!"}, {}},
        {"widest, tallest raster without data (bit map)",
         font_of(packet(long_form, 14, false, 7, 6400, 65535, "")),
         {"[7 Bad PK file: Bad packet length!"}, {}},
        {"negative packet length", font_of(packet(long_form, 14, false, 7, 0, 0, "", -40)),
         {"[7]  Bad PK file: Bad packet length!"}, {}},
        {"largest packet length", font_of(packet(long_form, 14, false, 7, 0, 0, "", 0x7FFFFFFF - 28)),
         {"[7]  Bad PK file: Bad packet length!"}, {}},
        {"largest packet length, refused code", font_of(packet(long_form, 14, false, 300, 0, 0, "", 0x7FFFFFFF - 28)),
         {"Character 300 out of range!", " Bad PK file: Unexpected end of file!"}, {}},
        {"refused packet shorter than its header", font_of(a_packet + packet(short_form, 14, false, 65, 3, 3, a_raster, -6)),
         {"[65]  ", "Character 65 used second time!", " Bad PK file: Bad packet length!"}, a_words},
        {"width 0 with raster bytes", font_of(packed(9, 0, 3, {1, 2})),
         {"[9]  Bad PK file: Bad packet length!"}, {}},
        {"bit map ends in the middle of a wide row",
         font_of(packet(short_form, 14, false, 66, 100, 2, wide_bits)),
         {"[66 Bad PK file: Bad packet length!"}, concat_words(wide_row, {-1})},
        {"run counts end in the middle of a wide row", font_of(packed(66, 100, 2, pk_packed_number(140, 13))),
         {"[66 Bad PK file: Bad packet length!"}, wide_row},
        {"packet ends in a later buffer of the file",
         font_of(packet(long_form, 13, true, 66, 2, 9000, tall_raster, -1000)),
         {"[66 Bad PK file: Bad packet length!"}, tall_rows},
        {"file ends in a raster, in a later buffer",
         pre + tall_packet.substr(0, tall_packet.size() - 1000),
         {"[66 Bad PK file: Unexpected end of file!"}, tall_rows},
        {"good character, then a bad one", font_of(a_packet_long + packed(66, 8, 2, {8, 13})),
         {"[65] [66 Bad PK file: More bits than required!"}, concat_words(a_words, {word(0xFF000000), 0})},
    };
}

} // namespace

TEST(TessaroBadPk, EveryFaultStopsWithItsMessage)
{
    // Each case runs the program on its own file, and every case is expected to end with exit code
    // 3.
    for (const bad_case& c : bad_cases()) {
        outcome o = run_tessaro(c.pk);
        EXPECT_EQ(o.run.exit_code, 3) << c.name << "\n" << o.run.output;
        // The terminal output must be exactly the banner followed by the case's lines; no summary
        // is expected after a fault.
        EXPECT_EQ(o.lines, concat({banner}, c.lines)) << c.name;
        // The PXL file must exist even when nothing past the identification word was written,
        // which is why this check is an ASSERT.
        ASSERT_TRUE(o.out_exists) << c.name;
        // The file is rebuilt as the identification word followed by the case's words, so the
        // comparison shows that nothing else, such as a directory, was written.
        std::vector<std::int32_t> words{pxl_id};
        words.insert(words.end(), c.pxl.begin(), c.pxl.end());
        EXPECT_EQ(o.out_file, word_bytes(words)) << c.name;
        // Every fault is reported on standard output, and the test expects nothing on the error
        // stream.
        EXPECT_EQ(o.run.errors, "") << c.name;
    }
}

TEST(TessaroBadPk, NoPkFileStopsBeforeThePxlFileIsCreated)
{
    struct Case { const char* name; std::string pk; std::string line; };
    // Every one of these inputs fails within its first two bytes: an empty file, a lone pre byte,
    // a first byte other than pre, and an identification byte other than 89.
    const Case cases[] = {
        {"empty file", "", " Bad PK file: Unexpected end of file!"},
        {"one byte", "\xF7", " Bad PK file: Unexpected end of file!"},
        {"first byte not pre", "\x59\x59", " Bad PK file: pre command missing!"},
        {"identification not 89", "\xF7\x58", " Bad PK file: Wrong version of packed file!"},
    };
    for (const Case& c : cases) {
        outcome o = run_tessaro(c.pk);
        EXPECT_EQ(o.run.exit_code, 3) << c.name;
        EXPECT_EQ(o.lines, (std::vector<std::string>{banner, c.line})) << c.name;
        // The output file must not exist after any of these runs.
        EXPECT_FALSE(o.out_exists) << c.name;
    }
}

TEST(TessaroBadPk, FailedRunsLeaveEveryExistingFileAsItWas)
{
    // The files present before each run. font.600gf starts with the pre byte but a different
    // identification byte, so it is read as a PK file of the wrong version.
    const std::map<std::string, std::string> files = {
        {"font.pk", font_of(pk_character(a))},
        {"font.pxl", "made before"},
        {"font.600gf", "\xF7\x83\x01x"},
        {"other.pxl", "and this one"},
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;  // after the banner
        int exit_code;
    };
    // The second case names an input that is missing; other.pxl is already there and must stay
    // unchanged. The last two cases name the input itself as the output, once directly and once
    // through a link to it.
    const Case cases[] = {
        {"a GF file given by mistake", {"font.600gf"}, " Bad PK file: Wrong version of packed file!", 3},
        {"a missing PK file", {"other"}, "! File other.pk not found", 4},
        {"the PK file named as the output", {"font.pk", "font.pk"},
         "! Unable to open output file font.pk", 4},
        {"a link to the PK file named as the output", {"font.pk", "link.pxl"},
         "! Unable to open output file link.pxl", 4},
    };
    for (const Case& c : cases) {
        temp_dir dir;
        write_files(dir.path, files);
        // The link is made in every directory so that the last case can name it as the output;
        // changes_in is told to pass over it.
        std::filesystem::create_symlink("font.pk", dir / "link.pxl");
        run_result r = run_program("tessaro", c.args, dir.path);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(split_lines(r.output), (std::vector<std::string>{banner, c.line})) << c.name;
        // changes_in is expected to report nothing in the directory beyond the listed link,
        // whichever way the run failed.
        EXPECT_EQ(changes_in(dir.path, files, {"link.pxl"}), "") << c.name;
    }
}

TEST(TessaroBadPk, PackedRasterOfWidthZeroTakesNoRunCount)
{
    // Width 0 and height 3 in a packed raster: no pixels, nothing read, and the
    // character is present with its size and offsets.
    pk_glyph g = glyph(9, {"", "", ""}, 4, -2, 0x123456);
    pk_raw_packet p;
    // dyn_f 7, first run black, and the short form: this is a packed raster, yet its width of 0
    // means it covers no pixels.
    p.flag = 7 * 16 + 8;
    p.code = 9;
    p.tfm = g.tfm;
    p.w = 0;
    p.h = 3;
    p.hoff = 4;
    p.voff = -2;
    // The length is computed for zero raster bytes, so any run count read here would run past the
    // packet.
    p.pl = pk_packet_length(p.flag, 0);
    const std::string pk = font_of(pk_packet(p));
    outcome o = run_tessaro(pk);
    // Unlike the "width 0 with raster bytes" case, this packet is valid and the run ends with exit
    // code 0.
    EXPECT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.out_file, expected_pxl({g}, checksum, mag_300, design_size_10pt));
}

TEST(TessaroBadPk, AFailedWriteIsReportedOnALineOfItsOwn)
{
    // Forty characters of 32 rows of one word: the 1024 words of the file's buffer
    // fill in the middle of the thirty-second, whose entry is still open.
    std::string body;
    // The identification word plus 31 characters of 32 one-word rows is 993 words. Character 32
    // pushes the total past 1024 while its rows are still being written.
    for (int code = 1; code <= 40; ++code)
        body += pk_character(glyph(code, std::vector<std::string>(32, std::string(32, '*'))));
    run_limits small_files;
    // 100 bytes is less than one full buffer of 1024 words, so the first write of that buffer
    // fails.
    small_files.file_size = 100;
    run_outcome o = run_on_files("tessaro", {{"font.pk", font_of(body)}}, {"font.pk"}, "font.pxl",
                                 "", {}, small_files);
    // The exit code is the errno of the failed write, not one of the program's own codes 3 or 4.
    EXPECT_EQ(o.run.exit_code, EFBIG);
    // Makes sure the banner, a progress line and the error line are there before the last two
    // lines are indexed.
    ASSERT_GE(o.lines.size(), 3u) << o.run.output;
    EXPECT_EQ(o.lines.back(), "! I/O error on font.pxl: File too large");
    // The line before the error is the progress line that was open when the buffer was flushed. It
    // ends with the still-open entry "[32 ", so the error gets a line of its own.
    EXPECT_EQ(o.lines[o.lines.size() - 2], "[25] [26] [27] [28] [29] [30] [31] [32 ");
}
