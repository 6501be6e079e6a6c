// Tessaro end to end: a PK font in, the PXL file and the terminal lines out.
#include <filesystem>

#include "tessaro_fixture.h"

using namespace tessaro_test;

namespace {

// A small font whose characters show the row layouts that matter: a 3 x 3 bit map,
// rows of 32 and 33 pixels, a character starting black, rows repeated, and
// characters without pixels.
std::vector<pk_glyph> sample_glyphs()
{
    return {
        glyph(65, {"* *", " * ", "* *"}, 1, 2),
        glyph(66, {std::string(32, '*'), "*" + std::string(30, ' ') + "*", std::string(32, '*')}, -3, 31),
        glyph(67, {std::string(33, '*'), std::string(32, ' ') + "*", "*" + std::string(32, ' ')}, 40, -5),
        glyph(0, {"**  **", "**  **", "**  **", "  **  ", "  **  ", "******"}, 0, 5),
        glyph(127, {"  *   ", " * *  ", "*   * ", "*****", "*   * "}, 2, 4, 0xFFFFFF),
        glyph(10, {}, 0, 0),  // no pixels at all
        glyph(12, {"", "", ""}, 5, 7),  // width 0, height 3
        glyph(13, {"   "}, -1, 0),  // one white row
        glyph(14, {"* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *",
                   " * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *"}),
    };
}

// The codes in packet order, which is the order the progress entries are expected in.
std::vector<int> codes_of(const std::vector<pk_glyph>& glyphs)
{
    std::vector<int> codes;
    for (const pk_glyph& g : glyphs)
        codes.push_back(g.code);
    return codes;
}

void expect_converted(const std::string& pk, const std::vector<pk_glyph>& glyphs,
                      const std::string& what)
{
    // Runs the program on the given PK bytes and checks the exit code, the PXL bytes and every
    // terminal line against values derived from the same glyphs.
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << what << "\n" << o.run.output;
    ASSERT_TRUE(o.out_exists) << what;
    const std::string expected = expected_pxl(glyphs, checksum, mag_300, design_size_10pt);
    EXPECT_EQ(o.out_file, expected) << what;
    // The directory has one entry for each code from 0 to the highest, so the highest code sets
    // its size even when lower codes are absent.
    int highest = 0;
    for (const pk_glyph& g : glyphs)
        highest = std::max(highest, int(g.code));
    // Each directory entry is four words and five words follow the directory, so its first word is
    // the total word count minus both. For the empty font, 6 words - 0 - 5 gives word 1.
    const std::int64_t dir_word = static_cast<std::int64_t>(expected.size() / 4) - 4 * (highest + 1) - 5;
    EXPECT_EQ(o.lines, concat(concat({banner}, progress_lines(codes_of(glyphs))),
                              summary_lines(pk.size(), expected.size(), highest + 1,
                                            int(glyphs.size()), dir_word)))
        << what;
}

} // namespace

TEST(TessaroConvert, EveryRasterEncodingAndPacketForm)
{
    const std::vector<pk_glyph> glyphs = sample_glyphs();
    struct encoding_case { const char* name; pk_encoding encoding; };
    // Each pk_encoding pairs a dyn_f choice with whether repeat counts may be used, as the case
    // names describe.
    std::vector<encoding_case> encodings = {{"bit map", {14, false}}, {"best run counts", {-1, true}},
                                            {"run counts, no repeats", {-1, false}}};
    // The names are static strings so that the const char* kept in each encoding_case stays valid
    // after this loop.
    static const std::string dyn_names[14] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
    // Every dyn_f from 0 to 13 is tried with repeat counts allowed. Together with the three cases
    // above, that is 17 encodings, each run in all three packet forms.
    for (int d = 0; d <= 13; ++d)
        encodings.push_back({dyn_names[d].c_str(), {d, true}});
    const std::pair<const char*, pk_packet_form> forms[] = {{"short", pk_packet_form::short_form},
                                                          {"extended", pk_packet_form::extended_short},
                                                          {"long", pk_packet_form::long_form}};
    for (const encoding_case& e : encodings) {
        for (const auto& [form_name, form] : forms) {
            std::string body;
            for (const pk_glyph& g : glyphs)
                body += pk_character(g, form, e.encoding);
            expect_converted(font_of(body), glyphs,
                             std::string("encoding ") + e.name + ", form " + form_name);
        }
    }
}

TEST(TessaroConvert, NinthCharacterStartsANewProgressLine)
{
    std::vector<pk_glyph> glyphs;
    // The codes are 0, 7, ..., 112, all within 0 to 127, and each character's second row is one
    // pixel longer than the one before it. Seventeen characters is enough to pass the ninth and
    // start a third progress line.
    for (int c = 0; c < 17; ++c)
        glyphs.push_back(glyph(c * 7, {"*", std::string(c + 1, '*')}));
    // Builds the font with an empty comment and 300 pixels per inch in both directions, so no
    // aspect-ratio warning interferes with the progress lines.
    expect_converted(pk_font("", design_size_10pt, checksum, hppp_300, hppp_300, glyphs), glyphs, "17");
}

TEST(TessaroConvert, RepeatCountOfThreeWritesTheRowFourTimes)
{
    // w = 4, h = 5, dyn_f 13, first run black: [14 3] 1, 2, 5 - the row "*  *" and
    // three copies, then the black run at its end goes on through the last row.
    pk_raw_packet p;
    // The flag gives dyn_f 13, a black first run and the short form.
    p.flag = 13 * 16 + 8;
    p.code = 70;
    p.tfm = 0x100000;
    p.w = 4;
    p.h = 5;
    // The nybble 14 followed by 3 sets a repeat count of 3. The runs are then 1 black, 2 white and
    // 5 black. Row 1 takes 1 + 2 + 1 pixels and becomes "*  *", which is written four times. The 4
    // black pixels left fill row 5: 8 pixels plus 3 * 4 repeated pixels make 20 = 4 * 5.
    p.raster = pk_nybbles({14, 3, 1, 2, 5});
    p.pl = pk_packet_length(p.flag, p.raster.size());
    outcome o = run_tessaro(font_of(pk_packet(p)));
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    // "*  *" in the top four bits.
    const std::int32_t row = static_cast<std::int32_t>(0x90000000u);
    const std::int32_t last = static_cast<std::int32_t>(0xF0000000u);
    const std::vector<std::int32_t> words = pxl_words(o.out_file);
    ASSERT_GE(words.size(), 6u);
    // Checks the first six words directly: the identification word and five rows of one word each,
    // since a width of 4 fits in one word.
    EXPECT_EQ(std::vector<std::int32_t>(words.begin(), words.begin() + 6),
              (std::vector<std::int32_t>{pxl_id, row, row, row, row, last}));
    EXPECT_EQ(o.out_file, expected_pxl({glyph(70, {"*  *", "*  *", "*  *", "*  *", "****"}, 0, 0, 0x100000)},
                                  checksum, mag_300, design_size_10pt));
}

TEST(TessaroConvert, RunsCrossingRowEndsAndWordEnds)
{
    // w = 40 (two words a row), h = 3, dyn_f 0, first run white: 35 white, 50 black
    // (to the 5th pixel of row 3), 35 white.
    pk_raw_packet p;
    // A flag of 0 gives dyn_f 0, a white first run and the short form.
    p.flag = 0 * 16;
    p.code = 1;
    p.w = 40;
    p.h = 3;
    std::vector<int> nybbles;
    for (int n : {35, 50, 35}) {
        // dyn_f 0: two nybbles (n - 1) / 16 + 1, (n - 1) % 16
        nybbles.push_back((n - 1) / 16 + 1);
        nybbles.push_back((n - 1) % 16);
    }
    p.raster = pk_nybbles(nybbles);
    p.pl = pk_packet_length(p.flag, p.raster.size());
    outcome o = run_tessaro(font_of(pk_packet(p)));
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    // The 35 white pixels and the first 5 black ones make row 1. The 50 black pixels continue
    // through all 40 of row 2 and 5 of row 3, and 35 white pixels finish row 3. Each 40-pixel row
    // spans two words.
    pk_glyph g = glyph(1, {std::string(35, ' ') + "*****", std::string(40, '*'),
                           "*****" + std::string(35, ' ')}, 0, 0, 0);
    EXPECT_EQ(o.out_file, expected_pxl({g}, checksum, mag_300, design_size_10pt));
}

TEST(TessaroConvert, WidestRasterConvertedOneMoreRefused)
{
    std::string wide(6400, ' ');
    // Marks every third pixel black from the first, so the bit map and run-count encodings both
    // see runs of varying length.
    for (std::size_t k = 0; k < wide.size(); k += 3)
        wide[k] = '*';
    wide[6399] = '*';
    const pk_glyph g6400 = glyph(5, {wide, std::string(6400, '*'), wide});
    const pk_glyph g6401 = glyph(6, {wide + "*", std::string(6401, '*')});
    // The same two characters are tried in the bit map encoding and in the run-count encoding,
    // each in the smallest packet form.
    for (pk_encoding e : {pk_encoding{14, false}, pk_encoding{-1, true}}) {
        const std::string pk = font_of(pk_character(g6400, pk_packet_form::smallest, e) +
                                       pk_character(g6401, pk_packet_form::smallest, e));
        outcome o = run_tessaro(pk);
        ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
        const std::string expected = expected_pxl({g6400}, checksum, mag_300, design_size_10pt);
        EXPECT_EQ(o.out_file, expected);
        // The refused character leaves its own message line and a lone " " before the summary. The
        // directory still has 6 entries, 24 words, because it runs to code 6, yet only one
        // character is counted.
        EXPECT_EQ(o.lines, concat({banner, "[5]  ", "Character 6 too wide (must increase max_div_32)!", " "},
                                  summary_lines(pk.size(), expected.size(), 6, 1,
                                                std::int64_t(expected.size() / 4) - 24 - 5)));
    }
}

TEST(TessaroConvert, ShortFormsTakeCodesUpTo127AndTheLongFormUpTo255)
{
    const pk_glyph g200 = glyph(200, {"**", "* "});
    const pk_glyph g128 = glyph(128, {"*"});
    const pk_glyph g255 = glyph(255, {" *"});
    // Code 200 in the short form and 128 in the extended short form are refused. Codes 200 and 255
    // are taken in the long form.
    const std::string pk = font_of(pk_character(g200, pk_packet_form::short_form) +
                                   pk_character(g128, pk_packet_form::extended_short) +
                                   pk_character(g200, pk_packet_form::long_form) +
                                   pk_character(g255, pk_packet_form::long_form));
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::string expected = expected_pxl({g200, g255}, checksum, mag_300, design_size_10pt);
    EXPECT_EQ(o.out_file, expected);
    // The directory runs to 255, so it has 256 entries, which is 1024 words.
    EXPECT_EQ(o.lines, concat({banner, "Character 200 out of range!", "Character 128 out of range!",
                               "[200] [255]  "},
                              summary_lines(pk.size(), expected.size(), 256, 2,
                                            std::int64_t(expected.size() / 4) - 1024 - 5)));

    // With -s the long form is held to 0..127 as well.
    outcome s = run_tessaro(pk, {"-s", "font.pk"});
    ASSERT_EQ(s.run.exit_code, 0) << s.run.output;
    // With -s and no accepted character, the file holds only the header, 128 empty entries and the
    // trailer, and the directory starts at word 1.
    const std::string empty = expected_pxl({}, checksum, mag_300, design_size_10pt, 128);
    EXPECT_EQ(s.out_file, empty);
    EXPECT_EQ(s.lines, concat({banner, "Character 200 out of range!", "Character 128 out of range!",
                               "Character 200 out of range!", "Character 255 out of range!", " "},
                              summary_lines(pk.size(), empty.size(), 128, 0, 1)));
}

TEST(TessaroConvert, SecondPacketForACodeIsSkippedAndTheFirstKept)
{
    const pk_glyph first = glyph(66, {"**", "**"}, 1, 1, 0x111111);
    const pk_glyph second = glyph(66, {"***", "* *", "***"}, 2, 2, 0x222222);
    const pk_glyph other = glyph(67, {"*"});
    const std::string pk = font_of(pk_character(first) + pk_character(second) + pk_character(other));
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    // The second packet for 66 is skipped along with its own offsets and width value, and the
    // first one's are kept.
    const std::string expected = expected_pxl({first, other}, checksum, mag_300, design_size_10pt);
    EXPECT_EQ(o.out_file, expected);
    // The refusal is printed after the first 66's progress entry has been closed, and conversion
    // goes on with 67; 68 entries cover codes 0 to 67.
    EXPECT_EQ(o.lines, concat({banner, "[66]  ", "Character 66 used second time!", "[67]  "},
                              summary_lines(pk.size(), expected.size(), 68, 2,
                                            std::int64_t(expected.size() / 4) - 68 * 4 - 5)));
}

TEST(TessaroConvert, LongFormHeaderRefusals)
{
    struct refusal { const char* message; std::int32_t code, w, h, hoff, voff; };
    // The long form lets a code run from 0 to 255, a width or height from 0 to 65535, and an
    // offset from -32768 to 32767. Each case puts one value just outside its range.
    const refusal cases[] = {
        {"Character -1 out of range!", -1, 1, 1, 0, 0},
        {"Character 256 out of range!", 256, 1, 1, 0, 0},
        {"Character 2147483647 out of range!", 0x7FFFFFFF, 1, 1, 0, 0},
        {"Character 3 bad raster width!", 3, 65536, 1, 0, 0},
        {"Character 3 bad raster width!", 3, -1, 1, 0, 0},
        {"Character 3 bad raster height!", 3, 1, 65536, 0, 0},
        {"Character 3 bad raster height!", 3, 1, -5, 0, 0},
        {"Character 3 bad horizontal offset!", 3, 1, 1, 32768, 0},
        {"Character 3 bad horizontal offset!", 3, 1, 1, -32769, 0},
        {"Character 3 bad vertical offset!", 3, 1, 1, 0, 32768},
        {"Character 3 bad vertical offset!", 3, 1, 1, -32768, -32769},
    };
    const pk_glyph after = glyph(4, {"* *"});
    for (const refusal& c : cases) {
        pk_raw_packet p;
        // dyn_f 14 makes a bit map raster, and the low bits 7 select the long form.
        p.flag = 14 * 16 + 7;
        p.code = c.code;
        p.w = c.w;
        p.h = c.h;
        p.hoff = c.hoff;
        p.voff = c.voff;
        // The packet length covers these bytes, so a refused packet can be skipped whole and the
        // next packet read in step.
        p.raster = std::string(5, '\xFF');  // some raster bytes, skipped unread
        p.pl = pk_packet_length(p.flag, p.raster.size());
        const std::string pk = font_of(pk_packet(p) + pk_character(after));
        outcome o = run_tessaro(pk);
        ASSERT_EQ(o.run.exit_code, 0) << c.message << "\n" << o.run.output;
        const std::string expected = expected_pxl({after}, checksum, mag_300, design_size_10pt);
        EXPECT_EQ(o.out_file, expected) << c.message;
        // No progress entry is printed for a refused packet. The only character converted is code
        // 4, so the directory has 5 entries, 20 words.
        EXPECT_EQ(o.lines, concat({banner, c.message, "[4]  "},
                                  summary_lines(pk.size(), expected.size(), 5, 1,
                                                std::int64_t(expected.size() / 4) - 20 - 5)))
            << c.message;
    }
    // The largest values that fit are taken.
    pk_glyph edge = glyph(9, {}, 32767, -32768);
    // A width of 65535 fits the header but is far wider than the 6400 pixels converted above, so
    // this character is refused as too wide.
    edge.w = 65535;
    edge.h = 0;
    pk_glyph edge2 = glyph(8, {}, -32768, 32767);
    edge2.w = 0;
    edge2.h = 65535;
    const std::string pk = font_of(pk_character(edge, pk_packet_form::long_form) +
                                   pk_character(edge2, pk_packet_form::long_form, {5, true}));
    outcome o = run_tessaro(pk);
    // The refusal is the first line after the banner, ahead of any progress entry.
    EXPECT_EQ(o.lines[1], "Character 9 too wide (must increase max_div_32)!");
    // The character of height 65535 and width 0, written in run counts with dyn_f 5, is converted.
    EXPECT_EQ(o.out_file, expected_pxl({edge2}, checksum, mag_300, design_size_10pt));
}

TEST(TessaroConvert, RefusalEndsTheProgressLineFirst)
{
    std::vector<pk_glyph> glyphs;
    std::string body;
    for (int c = 1; c <= 10; ++c) {
        glyphs.push_back(glyph(c, {"*"}));
        body += pk_character(glyphs.back());
        // A second packet follows codes 3 and 8, and each of those is refused.
        if (c == 3 || c == 8)
            body += pk_character(glyph(c, {"**"}));  // used second time
    }
    const std::string pk = font_of(body);
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::string expected = expected_pxl(glyphs, checksum, mag_300, design_size_10pt);
    EXPECT_EQ(o.out_file, expected);
    // Each refusal ends the open progress line with "  ", takes a line of its own, and the next
    // code starts a fresh line. The directory has 11 entries for codes 0 to 10, which is 44 words.
    EXPECT_EQ(o.lines, concat({banner, "[1] [2] [3]  ", "Character 3 used second time!",
                               "[4] [5] [6] [7] [8]  ", "Character 8 used second time!",
                               "[9] [10]  "},
                              summary_lines(pk.size(), expected.size(), 11, 10,
                                            std::int64_t(expected.size() / 4) - 44 - 5)));
}

TEST(TessaroConvert, SpecialsNoOpsAndBytesAfterThePostamble)
{
    const pk_glyph a = glyph(65, {"*", " *"});
    const pk_glyph b = glyph(66, {"**"});
    // The special, numspecial, no-op and xxx commands can appear between packets, and their
    // contents are skipped whatever bytes they hold. The 300 bytes of 0xF7 in the xxx2 are not
    // read as pre commands.
    std::string body = pk_special("title") + pk_numspecial(-7) + std::string(3, '\xF6') +
                       pk_character(a) + std::string(1, '\xF6') +
                       "\xF1" + be_bytes(300, 2) + std::string(300, '\xF7') +    // xxx2
                       "\xF2" + be_bytes(2, 3) + "\xF8\xF9" +                   // xxx3
                       "\xF3" + be_bytes(4, 4) + "\xFF\xFF\xFF\xFF" +           // xxx4
                       "\xF3" + be_bytes(0x80000001u, 4) +  // negative length: empty
                       pk_character(b);
    // Bytes after the postamble 0xF5 are never read, so the junk after it changes nothing.
    std::string pk = preamble() + body + "\xF5" + "junk after the end \xFF\xFE";
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::string expected = expected_pxl({a, b}, checksum, mag_300, design_size_10pt);
    EXPECT_EQ(o.out_file, expected);
    // The special and no-op commands add no progress entries and no characters.
    EXPECT_EQ(o.lines, concat({banner, "[65] [66]  "},
                              summary_lines(pk.size(), expected.size(), 67, 2,
                                            std::int64_t(expected.size() / 4) - 67 * 4 - 5)));
}

TEST(TessaroConvert, FontWithoutCharacters)
{
    const std::string pk = font_of("");
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    // Six words: the identification word, the checksum, the magnification, the design size, the
    // directory word 1, and the identification word again.
    EXPECT_EQ(o.out_file, word_bytes({pxl_id, checksum, mag_300, design_size_10pt, 1, pxl_id}));
    EXPECT_EQ(o.lines, (std::vector<std::string>{banner, " ", std::to_string(pk.size()) + " bytes read from packed file.",
                                                 "24 bytes written to pixel file,",
                                                 "directory with 0 entries for 0 characters at word 1."}));

    outcome s = run_tessaro(pk, {"-s", "font.pk"});
    ASSERT_EQ(s.run.exit_code, 0) << s.run.output;
    EXPECT_EQ(s.out_file, expected_pxl({}, checksum, mag_300, design_size_10pt, 128));
    // With -s the directory has 128 entries of four words, so the file is 4 * (1 + 512 + 5) bytes.
    EXPECT_EQ(s.lines, concat({banner, " "}, summary_lines(pk.size(), 4 * (1 + 512 + 5), 128, 0, 1)));
}

TEST(TessaroConvert, OnlyCharacterCodeZero)
{
    const pk_glyph g = glyph(0, {"*"});
    const std::string pk = font_of(pk_character(g));
    outcome o = run_tessaro(pk);
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    // With a count of 1 the summary uses "entry" and "character". The directory starts at word 2
    // because one row word follows the identification word.
    EXPECT_EQ(o.lines.back(), "directory with 1 entry for 1 character at word 2.");
}

TEST(TessaroConvert, OptionsBeforeTheFileNames)
{
    const pk_glyph g = glyph(3, {"**"});
    const std::string pk = font_of(pk_character(g));
    struct option_case { std::vector<std::string> args; std::string pxl_name; int entries; };
    // A 128-entry directory is produced only when "-s" is the sole argument before the names.
    // "-x", a repeated "-s", and "-x" before "-s" all give the default of the highest code plus
    // one, which is 4 here. An argument after the output name is ignored.
    const option_case cases[] = {
        {{"-s", "font.pk"}, "font.pxl", 128},
        {{"-x", "font.pk"}, "font.pxl", 4},
        {{"-s", "-s", "font.pk"}, "font.pxl", 4},
        {{"-x", "-s", "font.pk"}, "font.pxl", 4},
        {{"-s", "font.pk", "out.pxl"}, "out.pxl", 128},
        {{"-s", "font", "out"}, "out.pxl", 128},
        {{"font.pk", "-s"}, "-s.pxl", 4},      // after the input it names the output
        {{"-s", "font.pk", "x.pxl", "extra"}, "x.pxl", 128},
    };
    for (const option_case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        // The third argument tells the fixture which output file to read back.
        outcome o = run_tessaro(pk, c.args, c.pxl_name);
        ASSERT_EQ(o.run.exit_code, 0) << what << o.run.output;
        ASSERT_TRUE(o.out_exists) << what;
        const std::string expected = expected_pxl({g}, checksum, mag_300, design_size_10pt, c.entries);
        EXPECT_EQ(o.out_file, expected) << what;
        EXPECT_EQ(o.lines, concat({banner, "[3]  "},
                                  summary_lines(pk.size(), expected.size(), c.entries, 1, 2)))
            << what;
    }
}

TEST(TessaroConvert, NamesAskedForWhenTheCommandLineHasNone)
{
    const pk_glyph g = glyph(3, {"**"});
    const std::string pk = font_of(pk_character(g));
    // "-s" alone: both names are asked for, and the one option is "-s".
    outcome o = run_tessaro(pk, {"-s"}, "font.pxl", "font\n\n");
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::string expected = expected_pxl({g}, checksum, mag_300, design_size_10pt, 128);
    EXPECT_EQ(o.out_file, expected);
    // The replies come from piped input and are not echoed, so both prompts and the first progress
    // entry share one terminal line.
    EXPECT_EQ(o.lines, concat({banner, "Input file [.pk]: Output file [font.pxl]: [3]  "},
                              summary_lines(pk.size(), expected.size(), 128, 1, 2)));

    // With no arguments, both names are read; the reply "other" gains .pxl and the directory keeps
    // the default size.
    outcome n = run_tessaro(pk, {}, "other.pxl", "font.pk\nother\n");
    ASSERT_EQ(n.run.exit_code, 0) << n.run.output;
    EXPECT_EQ(n.out_file, expected_pxl({g}, checksum, mag_300, design_size_10pt));
}

TEST(TessaroConvert, RepliesEndWithACarriageReturnALineFeedOrBoth)
{
    const pk_glyph g = glyph(3, {"**"});
    const std::string pk = font_of(pk_character(g));
    struct Case { const char* what; std::string input; std::string pxl_name; };
    // "font\r\n\n" gives font.pxl only if carriage return and line feed together end the first
    // reply, which leaves the second reply empty. "font\r\r" shows that a carriage return alone
    // ends a reply.
    const Case cases[] = {
        {"carriage returns alone", "font\r\r", "font.pxl"},
        {"carriage return and line feed", "font\r\nout\r\n", "out.pxl"},
        {"a carriage return, then a line feed alone", "font\r\n\n", "font.pxl"},
        {"line feeds", "font\nout\n", "out.pxl"},
    };
    for (const Case& c : cases) {
        outcome o = run_tessaro(pk, {}, c.pxl_name, c.input);
        ASSERT_EQ(o.run.exit_code, 0) << c.what << "\n" << o.run.output;
        const std::string expected = expected_pxl({g}, checksum, mag_300, design_size_10pt);
        EXPECT_EQ(o.out_file, expected) << c.what;
        EXPECT_EQ(o.lines, concat({banner, "Input file [.pk]: Output file [font.pxl]: [3]  "},
                                  summary_lines(pk.size(), expected.size(), 4, 1, 2)))
            << c.what;
    }
}

TEST(TessaroConvert, UsageLineWhenNoNameIsGiven)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-s"}}) {
        temp_dir dir;
        // An empty reply to the first prompt prints the usage line after the prompt and exits with
        // 0.
        run_result r = run_program("tessaro", args, dir.path, "\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.output, banner + "\nInput file [.pk]: Usage:  Tessaro [-s] [<pk> [<pxl>]]\n");
        // The directory must stay empty, so no output file is made before a name is given.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }
}

TEST(TessaroConvert, MissingInputAndUncreatableOutput)
{
    temp_dir dir;
    run_result r = run_program("tessaro", {"nofont"}, dir.path);
    EXPECT_EQ(r.exit_code, 4);
    // The missing input is reported with .pk added to its name, and nothing is created in the
    // directory.
    EXPECT_EQ(r.output, banner + "\n! File nofont.pk not found\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));

    write_file(dir / "font.pk", font_of(""));
    run_result w = run_program("tessaro", {"font.pk", "nodir/out.pxl"}, dir.path);
    EXPECT_EQ(w.exit_code, 4);
    // Exit code 4 is also used when the output cannot be created, here because its directory does
    // not exist.
    EXPECT_EQ(w.output, banner + "\n! Unable to open output file nodir/out.pxl\n");
}

TEST(TessaroConvert, AspectRatioWarningAndMagnification)
{
    const pk_glyph g = glyph(1, {"*"});
    struct mag_case { std::int32_t hppp, vppp, magnification; bool warning; };
    // The magnification grows with hppp, so hppp_300 gives 1500 and 544093 gives 3000. A warning
    // is printed whenever hppp and vppp differ, even by 1.
    const mag_case cases[] = {
        {hppp_300, hppp_300, 1500, false},
        {hppp_300, hppp_300 + 1, 1500, true},
        {544093, 272046, 3000, true},             // 600 by 300 pixels per inch
        {0, 0, 0, false},
        {-hppp_300, -hppp_300, -1500, false},     // rounded away from zero either way
        {18134, 18134, 100, false},               // 99.987 rounds up
        {5441, 5441, 30, false},                  // 30.0004 rounds down
    };
    for (const mag_case& c : cases) {
        const std::string pk = font_of(pk_character(g), c.hppp, c.vppp);
        outcome o = run_tessaro(pk);
        ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
        const std::string expected = expected_pxl({g}, checksum, c.magnification, design_size_10pt);
        EXPECT_EQ(o.out_file, expected) << c.hppp;
        std::vector<std::string> head{banner};
        if (c.warning)
            head.push_back("Warning:  aspect ratio not 1:1!");
        head.push_back("[1]  ");
        // Every case converts code 1 alone, so the directory has 2 entries and starts at word 2.
        EXPECT_EQ(o.lines, concat(head, summary_lines(pk.size(), expected.size(), 2, 1, 2))) << c.hppp;
    }
}
