// Lumbrel end to end on well-formed fonts: the CHR text, the terminal lines and the
// exit code, for the layouts of rasters, the checks against the TFM file and the
// preamble, specials, the window and the file names.
#include <algorithm>
#include <climits>

#include "lumbrel_fixture.h"

using namespace lumbrel_test;

// Each case packs the same glyph another way, by packet form and by dyn_f with run counts or a bit
// map; the CHR text and the terminal lines must not depend on that choice.
TEST(LumbrelConvert, ExampleFontGivesTheExampleChrFileInEveryEncoding)
{
    struct Case { const char* what; pk_packet_form form; pk_encoding encoding; };
    const Case cases[] = {
        {"bit map", pk_packet_form::short_form, {14, false}},
        {"run counts, dyn_f 0", pk_packet_form::short_form, {0, true}},
        {"run counts, dyn_f 1", pk_packet_form::short_form, {1, true}},
        {"run counts, dyn_f 13", pk_packet_form::short_form, {13, true}},
        {"best run counts", pk_packet_form::short_form, {-1, true}},
        {"extended short form", pk_packet_form::extended_short, {14, false}},
        {"long form", pk_packet_form::long_form, {-1, true}},
    };
    for (const Case& c : cases) {
        std::string pk = pk_with(pk_character(example_glyph(), c.form, c.encoding));
        outcome o = run_lumbrel(pk, example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + "'101.\n") << c.what;
        EXPECT_EQ(o.out_file, preamble_lists + example_character) << c.what;
    }
}

// Codes 65 to 74 print in octal with a leading quote, '101 to '112; the line breaks after the
// eighth, and the last code is followed by a period instead of a blank.
TEST(LumbrelConvert, ProgressShowsEightCodesToALine)
{
    std::vector<pk_glyph> glyphs;
    std::map<int, std::int32_t> widths;
    for (int code = 65; code < 75; ++code) {
        pk_glyph g = example_glyph();
        g.code = code;
        glyphs.push_back(g);
        widths[code] = width_075;
    }
    outcome o = run_lumbrel(pk_font("abc", design_size_10pt, checksum, hppp_300, hppp_300, glyphs),
                            example_tfm(widths));
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101 '102 '103 '104 '105 '106 '107 '110 \n'111 '112.\n");
}

TEST(LumbrelConvert, TfmCharactersWithoutPacketsAreListedInOneComment)
{
    // 2.5 pixels per point: the widths 0.5 and 0.496 are 12.5 and 12.4 pixels.
    const std::int32_t hppp = 163840;
    std::string pk = pk_preamble("abc", design_size_10pt, checksum, hppp, hppp) +
                     pk_character([] {
                         pk_glyph g = example_glyph();
                         // The TFM width 0.75 at 2.5 pixels per point is 18.75 pixels, and 19 is
                         // within one pixel of it, so no dx warning appears.
                         g.dx = 19 * pixel;
                         return g;
                     }());
    pk += pk_postamble(pk.size());
    // The TFM file knows 65, 66 and 67 but the PK file only 65, so B and C are reported on the
    // terminal and written inside one COMMENT MISSING list with their width, PIXWD and CHARDX as
    // PIXWD rounded: 0.5 x 10 pt x 2.5 = 12.5 gives 13, and 520094 / 2^20 = 0.496 gives 12.40001
    // and 12.
    outcome o = run_lumbrel(pk, example_tfm({{65, width_075}, {66, 1 << 19}, {67, 520094}}));
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner +
                                "'101.\n"
                                "Character 66 missing information!\n"
                                "Character 67 missing information!\n");
    const std::string tail = "(CHARACTER C A\n"
                             "   (CHARWD R 0.75)\n"
                             "   (CHARDX D 19)\n"
                             "   (RASTER D 0 D 2\n"
                             "      '* *'\n"
                             "      ' *')\n"
                             "   )\n"
                             "(COMMENT MISSING\n"
                             "   (CHARACTER C B\n"
                             "      (CHARWD R 0.5)\n"
                             "      (PIXWD R 12.5)\n"
                             "      (CHARDX D 13)\n"
                             "      )\n"
                             "   (CHARACTER C C\n"
                             "      (CHARWD R 0.496)\n"
                             "      (PIXWD R 12.40001)\n"
                             "      (CHARDX D 12)\n"
                             "      )\n"
                             "   )\n";
    // RESOLUTION is pixels per point times 72.27: 2.5 x 72.27 = 180.675, printed 180.68.
    EXPECT_EQ(o.out_file, header_line +
                         "(PREAMBLE 'abc')\n"
                         "(DESIGNSIZE R 10)\n"
                         "(COMMENT DESIGNSIZE IS IN POINTS)\n"
                         "(COMMENT CHARWD ARE MULTIPLES OF DESIGNSIZE)\n"
                         "(COMMENT MOST OTHER DIMENSIONS ARE IN PIXELS)\n"
                         "(CHECKSUM O 1234567)\n"
                         "(HPPP R 2.5)\n"
                         "(RESOLUTION R 180.68)\n" +
                         tail);
}

// One character in the long form with the given escapements and TFM width: its
// CHARACTER list up to the raster, and the terminal lines after the banner.
TEST(LumbrelConvert, EscapementsAndWidthsAreCheckedAgainstTheTfmFile)
{
    struct Case {
        const char* what;
        std::int32_t tfm, dx, dy;
        std::string lists;  // between (CHARACTER C A and the RASTER list
        std::string terminal;
        std::string closing;
    };
    // PIXWD appears only when dx is more than one pixel from the TFM width; at this resolution
    // 0.75 is 31.1332 pixels, so 33 gets the warning and 32 does not. A non-integer dx becomes a
    // real CHARDX, a dy other than zero adds CHARDY, and a packet width one unit off the TFM width
    // is a bad PK file, which adds the closing comment.
    const Case cases[] = {
        {"whole dx", width_075, 31 * pixel, 0, "   (CHARWD R 0.75)\n   (CHARDX D 31)\n",
         "'101.\n", ""},
        {"non-integer dx", width_075, 31 * pixel + pixel / 2, 0,
         "   (CHARWD R 0.75)\n   (CHARDX R 31.5)\n",
         "'101 \nWarning: non-integer dx\n.\n", ""},
        {"non-zero dy", width_075, 31 * pixel, -3 * pixel / 2,
         "   (CHARWD R 0.75)\n   (CHARDX D 31)\n   (CHARDY R -1.5)\n",
         "'101 \nWarning: non-zero dy\n.\n", ""},
        {"dx far from the TFM width", width_075, 33 * pixel, 0,
         "   (CHARWD R 0.75)\n   (PIXWD R 31.1332)\n   (CHARDX D 33)\n",
         "'101 \nWarning: dx differs from TFM width by more than one pixel\n.\n", ""},
        {"dx just one pixel off", width_075, 32 * pixel, 0,
         "   (CHARWD R 0.75)\n   (CHARDX D 32)\n", "'101.\n", ""},
        {"wrong char width", width_075 + 1, 31 * pixel, 0,
         "   (CHARWD R 0.75)\n   (CHARDX D 31)\n",
         "'101 \nBad PK file: wrong char width\n.\n", bad_pk_comment},
    };
    // Any message breaks the progress line after "'101 ", and the final period then stands on its
    // own line.
    for (const Case& c : cases) {
        pk_glyph g = example_glyph();
        g.tfm = c.tfm;
        g.dx = c.dx;
        g.dy = c.dy;
        outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::long_form)), example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, preamble_lists + "(CHARACTER C A\n" + c.lists +
                             "   (RASTER D 0 D 2\n      '* *'\n      ' *')\n   )\n" + c.closing)
            << c.what;
    }
}

// The second packet for code 65 brings dx 30 and dy 2; both are reported as inconsistent, yet its
// CHARDX and CHARDY repeat 31 and 1 from the first packet, while its raster is its own.
TEST(LumbrelConvert, ASecondPacketOfACodeKeepsTheEscapementsOfTheFirst)
{
    pk_glyph first = example_glyph();
    first.dy = pixel;
    pk_glyph second = example_glyph();
    second.dx = 30 * pixel;
    second.dy = 2 * pixel;
    second.rows = {"***", "***"};
    outcome o = run_lumbrel(pk_with(pk_character(first, pk_packet_form::long_form) +
                                    pk_character(second, pk_packet_form::long_form)),
                            example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner +
                                "'101 \n"
                                "Warning: non-zero dy\n"
                                "'101 \n"
                                "Bad PK file: inconsistent dx\n"
                                "Bad PK file: inconsistent dy\n"
                                "Warning: non-zero dy\n"
                                ".\n");
    const std::string lists = "   (CHARWD R 0.75)\n   (CHARDX D 31)\n   (CHARDY R 1)\n";
    EXPECT_EQ(o.out_file, preamble_lists + "(CHARACTER C A\n" + lists +
                         "   (RASTER D 0 D 2\n      '* *'\n      ' *')\n   )\n" +
                         "(CHARACTER C A\n" + lists +
                         "   (RASTER D 0 D 2\n      '***'\n      '***')\n   )\n" + bad_pk_comment);
}

// A long-form code splits into its low 8 bits, written as the character, and the rest, written as
// EXT: 321 is A with EXT 1, -1 is octal 377 with EXT -1 because the high part keeps the sign, and
// 0x7FFFFF41 gives EXT 8388607. The progress line shows the extension after a second period.
TEST(LumbrelConvert, LongFormCodesCarryTheirExtension)
{
    struct Case { std::int32_t code; const char* list_start; const char* terminal; };
    const Case cases[] = {
        {256 + 65, "(CHARACTER C A\n   (EXT D 1)\n", "'101.1.\n"},
        {-1, "(CHARACTER O 377\n   (EXT D -1)\n", "'377.-1.\n"},
        {0x7FFFFF00 + 65, "(CHARACTER C A\n   (EXT D 8388607)\n", "'101.8388607.\n"},
    };
    for (const Case& c : cases) {
        pk_glyph g = example_glyph();
        g.code = c.code;
        outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::long_form)),
                                example_tfm({{65, width_075}, {255, width_075}}));
        EXPECT_EQ(o.run.exit_code, 0) << c.code;
        std::string terminal = c.terminal;
        // Whichever of 65 and 255 the packet's low byte did not hit has no packet and is reported
        // as missing.
        if (c.code == -1)
            terminal += "Character 65 missing information!\n";
        else
            terminal += "Character 255 missing information!\n";
        EXPECT_EQ(o.run.output, banner + terminal) << c.code;
        EXPECT_NE(o.out_file.find(std::string(c.list_start) + "   (CHARWD R 0.75)\n"), std::string::npos)
            << o.out_file;
    }
}

// Code 66 has no TFM entry: its CHARWD is the packet's 0.5, the TFM file is reported bad, and the
// output ends with the missing-TFM comment after the COMMENT MISSING list for A.
TEST(LumbrelConvert, CharacterMissingFromTheTfmFileTakesItsOwnWidth)
{
    pk_glyph b = example_glyph();
    b.code = 66;
    b.tfm = 1 << 19;
    b.dx = 21 * pixel;
    outcome o = run_lumbrel(pk_with(pk_character(b)), example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner +
                                "'102 \n"
                                "Bad TFM file: missing character\n"
                                ".\n"
                                "Character 65 missing information!\n");
    EXPECT_EQ(o.out_file, preamble_lists +
                         "(CHARACTER C B\n"
                         "   (CHARWD R 0.5)\n"
                         "   (CHARDX D 21)\n"
                         "   (RASTER D 0 D 2\n      '* *'\n      ' *')\n   )\n"
                         "(COMMENT MISSING\n"
                         "   (CHARACTER C A\n"
                         "      (CHARWD R 0.75)\n"
                         "      (PIXWD R 31.1332)\n"
                         "      (CHARDX D 31)\n"
                         "      )\n"
                         "   )\n" +
                         missing_tfm_comment);
}

TEST(LumbrelConvert, WhenAll256WidthSlotsAreTakenSlotZeroServesMissingCharacters)
{
    // 256 different widths: no slot is left for characters the TFM file lacks.
    tfm_raw_file t;
    t.header = {checksum, design_size_10pt};
    t.bc = 0;
    t.ec = 0;
    t.char_info = {1 << 24};
    // The 256 slots hold the distinct widths 0, 1024, ... 255 x 1024; the packet widths 65000 and
    // 66000 match none, yet CHARWD must print each: 65000 / 2^20 = 0.061989 and 66000 / 2^20 =
    // 0.0629425.
    for (int k = 0; k < 256; ++k)
        t.widths.push_back(k * 1024);
    t.nw = 256;
    t.rest = {0, 0, 0};
    std::vector<pk_glyph> glyphs;
    for (int code : {65, 66}) {
        pk_glyph g = example_glyph();
        g.code = code;
        g.tfm = code * 1000;
        g.dx = 0;
        glyphs.push_back(g);
    }
    outcome o = run_lumbrel(pk_font("abc", design_size_10pt, checksum, hppp_300, hppp_300, glyphs),
                            tfm_words(t));
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_NE(o.out_file.find("(CHARACTER C A\n   (CHARWD R 0.061989)\n"), std::string::npos) << o.out_file;
    EXPECT_NE(o.out_file.find("(CHARACTER C B\n   (CHARWD R 0.0629425)\n"), std::string::npos) << o.out_file;
    // The parentheses of the output must still balance.
    EXPECT_TRUE(lists_balanced(o.out_file));
}

// The raster starts at x = -hoff = -2 and at y = voff + 1 less the leading blank rows, 9 + 1 - 2 =
// 8. Leading and trailing blank rows vanish, one blank row inside stays as '', three in a row
// become SKIP D 3, and trailing blanks in a row are dropped.
TEST(LumbrelConvert, RowsSkipsAndEmptyRows)
{
    pk_glyph g;
    g.code = 65;
    g.tfm = width_075;
    g.dx = 31 * pixel;
    g.w = 5;
    g.h = 11;
    g.hoff = 2;
    g.voff = 9;
    g.rows = {"", "", "**", "", "   *", "", "", "", "*  * ", "", ""};
    const std::string expected = preamble_lists +
                                 "(CHARACTER C A\n"
                                 "   (CHARWD R 0.75)\n"
                                 "   (CHARDX D 31)\n"
                                 "   (RASTER D -2 D 8\n"
                                 "      '**'\n"
                                 "      ''\n"
                                 "      '   *'\n"
                                 "      (SKIP D 3)\n"
                                 "      '*  *')\n"
                                 "   )\n";
    // Each packing of the same rows must decode to the same text.
    for (int dyn_f : {14, 0, 7, -1}) {
        outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::smallest, {dyn_f, true})),
                                example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << dyn_f;
        EXPECT_EQ(o.out_file, expected) << dyn_f;
    }
}

// No width, no height or only white pixels give a CHARACTER list without any RASTER list.
TEST(LumbrelConvert, EmptyRastersWriteNoRasterList)
{
    struct Case { std::int32_t w, h; std::vector<std::string> rows; };
    const Case cases[] = {{0, 0, {}}, {0, 5, {}}, {4, 0, {}}, {3, 2, {"   ", "   "}}};
    for (const Case& c : cases) {
        pk_glyph g = example_glyph();
        g.w = c.w;
        g.h = c.h;
        g.rows = c.rows;
        outcome o = run_lumbrel(pk_with(pk_character(g)), example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << c.w << "x" << c.h;
        EXPECT_EQ(o.run.output, banner + "'101.\n");
        EXPECT_EQ(o.out_file, preamble_lists +
                             "(CHARACTER C A\n   (CHARWD R 0.75)\n   (CHARDX D 31)\n   )\n")
            << c.w << "x" << c.h;
    }
}

TEST(LumbrelConvert, RepeatedRowsAreWrittenOutInFull)
{
    pk_glyph g = example_glyph();
    g.h = 5;
    g.voff = 4;
    g.rows = {"* *", "* *", "* *", " * ", " * "};
    const std::string expected = preamble_lists +
                                 "(CHARACTER C A\n"
                                 "   (CHARWD R 0.75)\n"
                                 "   (CHARDX D 31)\n"
                                 "   (RASTER D 0 D 5\n"
                                 "      '* *'\n"
                                 "      '* *'\n"
                                 "      '* *'\n"
                                 "      ' *'\n"
                                 "      ' *')\n"
                                 "   )\n";
    // The test needs the glyph's run counts to hold a -2 entry; the assertion stops it from
    // passing without that case.
    std::vector<std::int64_t> counts = pk_run_counts(g, true);
    ASSERT_TRUE(std::any_of(counts.begin(), counts.end(), [](std::int64_t n) { return n == -2; }));
    // Identical rows are written out one by one, whether the packing used repeat counts or not.
    for (bool repeat_counts : {true, false}) {
        outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::short_form, {-1, repeat_counts})),
                                example_tfm());
        EXPECT_EQ(o.run.exit_code, 0);
        EXPECT_EQ(o.out_file, expected) << repeat_counts;
    }
}

// Wider than 210 columns, the picture starts with a hex strip of up to 280 columns, 0 to 279 here,
// and the black pixel at 299 lands in a strip written at 299. Hex rows end at their last byte
// holding a black pixel, so one pixel at column 8 is H0080 and an all-white row inside the raster
// is H00.
TEST(LumbrelConvert, WideCharactersGoIntoHexadecimalStripsThenTextStrips)
{
    pk_glyph g = example_glyph();
    g.w = 300;
    g.h = 4;
    g.voff = 3;
    g.rows.assign(4, std::string(300, ' '));
    g.rows[0][0] = g.rows[0][299] = '*';
    g.rows[1][8] = '*';
    g.rows[3][0] = g.rows[3][16] = '*';
    const std::string expected = preamble_lists +
                                 "(CHARACTER C A\n"
                                 "   (CHARWD R 0.75)\n"
                                 "   (CHARDX D 31)\n"
                                 "   (RASTER D 0 D 4\n"
                                 "      H80\n"
                                 "      H0080\n"
                                 "      H00\n"
                                 "      H800080)\n"
                                 "   (RASTER D 299 D 4\n"
                                 "      '*')\n"
                                 "   )\n";
    for (int dyn_f : {14, 3, -1}) {
        outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::smallest, {dyn_f, true})),
                                example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << dyn_f;
        EXPECT_EQ(o.out_file, expected) << dyn_f;
    }
}

TEST(LumbrelConvert, StripsOfEveryWidth)
{
    struct Case {
        const char* what;
        std::int32_t w, hoff;
        std::vector<int> black;  // columns of the one row
        std::string rasters;
    };
    const std::string t70(70, '*');
    const std::string h70(70, 'F');
    // The cases trace this rule: while more than 210 columns remain from where a strip starts it
    // is hexadecimal and up to 280 wide, otherwise text and up to 70 wide. So 700 black columns
    // make hex strips at -5 and 275 and text strips at 555 and 625, and 211 columns fit one hex
    // strip.
    const Case cases[] = {
        {"70 columns are one text strip", 70, 0, {0, 69},
         "   (RASTER D 0 D 1\n      '*" + std::string(68, ' ') + "*')\n"},
        {"71 columns are two", 71, 0, {0, 70},
         "   (RASTER D 0 D 1\n      '*')\n   (RASTER D 70 D 1\n      '*')\n"},
        {"white columns between strips are left out", 150, 0, {0, 69, 100, 149},
         "   (RASTER D 0 D 1\n      '*" + std::string(68, ' ') + "*')\n"
         "   (RASTER D 100 D 1\n      '*" + std::string(48, ' ') + "*')\n"},
        {"a black run crossing the strip's edge starts the next strip there", 140, 0,
         {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71},
         "   (RASTER D 0 D 1\n      '" + std::string(60, ' ') + "**********')\n"
         "   (RASTER D 70 D 1\n      '**')\n"},
        {"210 columns are three text strips", 210, 5, {0, 70, 140, 209},
         "   (RASTER D -5 D 1\n      '*')\n   (RASTER D 65 D 1\n      '*')\n"
         "   (RASTER D 135 D 1\n      '*" + std::string(68, ' ') + "*')\n"},
        {"211 columns are one hexadecimal strip", 211, 0, {0, 210},
         "   (RASTER D 0 D 1\n      H80" + std::string(50, '0') + "20)\n"},
        {"700 black columns", 700, 5, {},
         "   (RASTER D -5 D 1\n      H" + h70 + ")\n"
         "   (RASTER D 275 D 1\n      H" + h70 + ")\n"
         "   (RASTER D 555 D 1\n      '" + t70 + "')\n"
         "   (RASTER D 625 D 1\n      '" + t70 + "')\n"},
    };
    for (const Case& c : cases) {
        pk_glyph g = example_glyph();
        g.w = c.w;
        g.h = 1;
        g.hoff = c.hoff;
        g.voff = 0;
        // With no black columns listed, the row is all black.
        g.rows = {std::string(static_cast<std::size_t>(c.w), c.black.empty() ? '*' : ' ')};
        for (int x : c.black)
            g.rows[0][static_cast<std::size_t>(x)] = '*';
        for (int dyn_f : {14, -1}) {
            outcome o = run_lumbrel(pk_with(pk_character(g, pk_packet_form::smallest, {dyn_f, true})),
                                    example_tfm());
            EXPECT_EQ(o.run.exit_code, 0) << c.what;
            EXPECT_EQ(o.out_file, preamble_lists + "(CHARACTER C A\n   (CHARWD R 0.75)\n   (CHARDX D 31)\n" +
                                 c.rasters + "   )\n")
                << c.what << ", dyn_f " << dyn_f;
        }
    }
}

// The diagonals are flipped inside a box and a striped band, so run counts, repeated rows and SKIP
// lists all come into play on one picture.
TEST(LumbrelConvert, EveryEncodingGivesTheSameChrText)
{
    // A wide picture of diagonals, boxes and repeated rows, 300 x 40.
    pk_glyph g = example_glyph();
    g.w = 300;
    g.h = 40;
    g.hoff = -3;
    g.voff = 30;
    g.rows.assign(40, std::string(300, ' '));
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 300; ++c) {
            bool diagonal = (c + 7 * r) % 53 < 5;
            bool box = r >= 10 && r < 20 && c >= 90 && c < 240;
            bool band = r >= 25 && r < 32 && (c / 9) % 2 == 0;
            if (diagonal != (box || band))
                g.rows[r][c] = '*';
        }
    std::string reference;
    for (pk_encoding e : {pk_encoding{14, false}, pk_encoding{0, true}, pk_encoding{5, true},
                          pk_encoding{13, true}, pk_encoding{-1, false}, pk_encoding{-1, true}}) {
        for (pk_packet_form form : {pk_packet_form::extended_short, pk_packet_form::long_form}) {
            outcome o = run_lumbrel(pk_with(pk_character(g, form, e)), example_tfm());
            EXPECT_EQ(o.run.exit_code, 0);
            EXPECT_EQ(o.run.output, banner + "'101.\n");
            // The first run's file is the reference every later run must match.
            if (reference.empty())
                reference = o.out_file;
            EXPECT_EQ(o.out_file, reference) << "dyn_f " << e.dyn_f;
        }
    }
    // x = -hoff = 3 and y = voff + 1 = 31, since row 0 has black pixels.
    EXPECT_NE(reference.find("(RASTER D 3 D 31\n"), std::string::npos);
    EXPECT_NE(reference.find("(SKIP D "), std::string::npos);
}

TEST(LumbrelConvert, PreambleIsCheckedAgainstTheTfmFile)
{
    struct Case {
        const char* what;
        std::int32_t pk_design_size, pk_checksum, tfm_checksum, vppp;
        std::string terminal;  // before the progress line
        std::string chr_middle;  // from CHECKSUM to the first character
        bool bad;
    };
    // A PK checksum of 0 passes, but a TFM checksum of 0 is compared like any other and is what
    // CHECKSUM shows. A vppp unlike hppp adds VPPP and ASPECTRATIO to the file and a five-decimal
    // warning on the terminal; a bad checksum or design size ends the file with the bad-PK
    // comment.
    const Case cases[] = {
        {"agreeing", design_size_10pt, checksum, checksum, hppp_300, "",
         "(CHECKSUM O 1234567)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n", false},
        {"PK checksum 0", design_size_10pt, 0, checksum, hppp_300, "",
         "(CHECKSUM O 1234567)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n", false},
        {"TFM checksum 0", design_size_10pt, 5, 0, hppp_300, "Bad PK file: wrong checksum\n",
         "(CHECKSUM O 0)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n", true},
        {"wrong checksum", design_size_10pt, 5, checksum, hppp_300,
         "Bad PK file: wrong checksum\n",
         "(CHECKSUM O 1234567)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n", true},
        {"wrong design size", 11 << 20, checksum, checksum, hppp_300,
         "Bad PK file: wrong design size\n",
         "(CHECKSUM O 1234567)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n", true},
        {"aspect ratio", design_size_10pt, checksum, checksum, 326455,
         "Warning: aspect ratio is 1.20000\n",
         "(CHECKSUM O 1234567)\n(HPPP R 4.1511)\n(RESOLUTION R 300)\n(VPPP R 4.98131)\n"
         "(ASPECTRATIO R 1.2)\n",
         false},
    };
    for (const Case& c : cases) {
        std::string pk = pk_preamble("abc", c.pk_design_size, c.pk_checksum, hppp_300, c.vppp) +
                         pk_character(example_glyph());
        pk += pk_postamble(pk.size());
        outcome o = run_lumbrel(pk, example_tfm({{65, width_075}}, c.tfm_checksum));
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal + "'101.\n") << c.what;
        EXPECT_EQ(o.out_file, header_line +
                             "(PREAMBLE 'abc')\n"
                             "(DESIGNSIZE R 10)\n"
                             "(COMMENT DESIGNSIZE IS IN POINTS)\n"
                             "(COMMENT CHARWD ARE MULTIPLES OF DESIGNSIZE)\n"
                             "(COMMENT MOST OTHER DIMENSIONS ARE IN PIXELS)\n" +
                             c.chr_middle + example_character + (c.bad ? bad_pk_comment : ""))
            << c.what;
    }
}

TEST(LumbrelConvert, AnAspectRatioOnATieIsRoundedAwayFromZeroOnTheTerminalAsInTheChrFile)
{
    // vppp / hppp = 276250 / 272000 = 65 / 64 = 1.015625 exactly.
    std::string pk = pk_preamble("abc", design_size_10pt, checksum, 272000, 276250) +
                     pk_character(example_glyph());
    pk += pk_postamble(pk.size());
    outcome o = run_lumbrel(pk, example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    // 1.015625 ends in a 5 after five decimals; the terminal and the file both round it up to
    // 1.01563.
    EXPECT_EQ(o.run.output, banner + "Warning: aspect ratio is 1.01563\n'101.\n");
    EXPECT_NE(o.out_file.find("(VPPP R 4.21524)\n(ASPECTRATIO R 1.01563)\n"), std::string::npos)
        << o.out_file;
}

TEST(LumbrelConvert, SpecialsStandWhereTheyAreAndNoOpsAndTrailingBytesAreIgnored)
{
    const std::string no_op(1, '\xF6');
    std::string pk = pk_head() + no_op + pk_special("hello (world)") + pk_numspecial(-(3 * pixel + pixel / 2)) +
                     pk_character(example_glyph()) + no_op + no_op +
                     "\xF3" + be_bytes(2, 4) + "ok" +  // xxx4
                     "\xF2" + be_bytes(0, 3) +          // xxx3, empty
                     "\xF5" "\xFF\xFF junk after the postamble";
    // F6 bytes are no-ops and leave nothing in the file; specials are written where they occur,
    // before or after a character, NUMSPECIAL -3.5 pixels prints as a real, an empty xxx3 gives a
    // bare (SPECIAL), and bytes after the F5 postamble are ignored.
    outcome o = run_lumbrel(pk, example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101.\n");
    EXPECT_EQ(o.out_file, preamble_lists +
                         "(SPECIAL 'hello ' H28 'world' H29)\n"
                         "(NUMSPECIAL R -3.5)\n" +
                         example_character +
                         "(SPECIAL 'ok')\n"
                         "(SPECIAL)\n");
}

TEST(LumbrelConvert, LongPreambleCommentIsBrokenIntoPieces)
{
    std::string comment(255, 'c');
    // The quote at byte 100 falls on the second line: 66 bytes fill the first, then 34 more, the
    // quote doubled and 37, which is 73 columns as on other lines but one byte fewer.
    comment[100] = '\'';
    std::string pk = pk_preamble(comment, design_size_10pt, checksum, hppp_300, hppp_300) +
                     pk_character(example_glyph());
    pk += pk_postamble(pk.size());
    outcome o = run_lumbrel(pk, example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    std::vector<std::string> lines = split_lines(o.out_file);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "(PREAMBLE '" + std::string(66, 'c') + "'");
    EXPECT_EQ(lines[2], "   '" + std::string(34, 'c') + "''" + std::string(37, 'c') + "'");
    EXPECT_EQ(lines[3], "   '" + std::string(73, 'c') + "'");
    EXPECT_EQ(lines[4], "   '" + std::string(44, 'c') + "')");
}

TEST(LumbrelConvert, ACommandAndOneMoreByteMustFitTheWindow)
{
    // xxx2: command, two length bytes, the string and one byte after it.
    std::string fits = "\xF1" + be_bytes(29996, 2) + std::string(29996, 'x');
    // 1 + 2 + 29996 + 1 = 30000 bytes, which still fits.
    outcome o = run_lumbrel(pk_with(fits + pk_character(example_glyph())), example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101.\n");
    EXPECT_EQ(std::count(o.out_file.begin(), o.out_file.end(), 'x'), 29996);
    // The character after the large special is still decoded.
    EXPECT_TRUE(o.out_file.ends_with(example_character));

    // One byte more makes 30001: exit code 4 after the too-big message, and the file stops after
    // an empty SPECIAL list.
    std::string too_big = "\xF1" + be_bytes(29997, 2) + std::string(29997, 'x');
    o = run_lumbrel(pk_with(too_big + pk_character(example_glyph())), example_tfm());
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + too_big_line);
    EXPECT_EQ(o.out_file, preamble_lists + "(SPECIAL)\n");
}

TEST(LumbrelConvert, TheWindowMovesOnThroughALongFile)
{
    // Four specials of 20000 bytes make the file far longer than the 30000 bytes shown to fit
    // above, so reading must move on between commands without losing a byte of any special.
    std::string pk = pk_head();
    for (char c : {'v', 'w', 'y', 'z'})
        pk += pk_special(std::string(20000, c)) + pk_character(example_glyph());
    pk += pk_postamble(pk.size());
    outcome o = run_lumbrel(pk, example_tfm());
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101 '101 '101 '101.\n");
    for (char c : {'v', 'w', 'y', 'z'})
        EXPECT_EQ(std::count(o.out_file.begin(), o.out_file.end(), c), 20000) << c;
    std::size_t characters = 0;
    for (std::size_t at = o.out_file.find(example_character); at != std::string::npos;
         at = o.out_file.find(example_character, at + 1))
        ++characters;
    EXPECT_EQ(characters, 4u);
}

TEST(LumbrelConvert, ARasterAndOneMoreByteMustFitTheWindow)
{
    // A character without pixels whose raster bytes are all left over: only the
    // raster and the byte after it need to be in the window together.
    for (int raster : {29999, 30000}) {
        pk_raw_packet p;
        p.flag = 14 * 16 + 4;
        p.pl = 13 + raster;
        p.code = 65;
        p.tfm = width_075;
        // In this packet form dx is in whole pixels, not multiplied by pixel.
        p.dx = 31;
        p.raster = std::string(static_cast<std::size_t>(raster), '\x55');
        outcome o = run_lumbrel(pk_with(pk_packet(p)), example_tfm());
        const std::string character = "(CHARACTER C A\n   (CHARWD R 0.75)\n   (CHARDX D 31)\n   )\n";
        // 29999 raster bytes and the byte after them make 30000 and fit: the unused bytes are
        // reported as junk and the bad-PK comment follows. At 30000 the run stops with exit code 4
        // right after the character list.
        if (raster == 29999) {
            EXPECT_EQ(o.run.exit_code, 0);
            EXPECT_EQ(o.run.output, banner + "'101 \n" + junk_lines + ".\n");
            EXPECT_EQ(o.out_file, preamble_lists + character + bad_pk_comment);
        } else {
            EXPECT_EQ(o.run.exit_code, 4);
            EXPECT_EQ(o.run.output, banner + "'101" + too_big_line);
            EXPECT_EQ(o.out_file, preamble_lists + character);
        }
    }
}

TEST(LumbrelConvert, ExtendedFormEscapementsBeyond32BitsAreKeptWhole)
{
    // dm = 40000 whole pixels: 40000 x 65536 does not fit 32 bits. Two packets of the
    // same code with the same dm agree, and CHARDX says 40000 both times.
    pk_raw_packet p;
    p.flag = 14 * 16 + 4;
    p.pl = 13;
    p.code = 65;
    p.tfm = width_075;
    p.dx = 40000;
    outcome o = run_lumbrel(pk_with(pk_packet(p) + pk_packet(p)), example_tfm());
    const std::string warning = "Warning: dx differs from TFM width by more than one pixel\n";
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101 \n" + warning + "'101 \n" + warning + ".\n");
    std::size_t chardx = 0;
    for (std::size_t at = o.out_file.find("(CHARDX D 40000)\n"); at != std::string::npos;
         at = o.out_file.find("(CHARDX D 40000)\n", at + 1))
        ++chardx;
    EXPECT_EQ(chardx, 2u) << o.out_file;
    // No bad-PK comment: the two equal dm values must compare equal at full width.
    EXPECT_EQ(o.out_file.find(bad_pk_comment), std::string::npos) << o.out_file;
}

TEST(LumbrelConvert, LeftOverRasterBytesAreExtraJunk)
{
    struct Case { const char* what; int flag; std::int32_t w, h; std::string raster; };
    const Case cases[] = {
        // "* *" / " * " is the bit map 10101000; one byte too many.
        {"a byte after the bit map", 14 * 16, 3, 2, std::string("\xA8\x00", 2)},
        {"raster bytes of an empty character", 14 * 16, 0, 0, "\xA8"},
        {"a byte after the run counts", 13 * 16 + 8, 3, 2, pk_nybbles({1, 1, 1, 1, 1, 1}) + "x"},
        // The row gets a repeat count, but it is the last row.
        {"a repeat count due after the last row", 13 * 16 + 8, 2, 1, pk_nybbles({15, 1, 1})},
    };
    for (const Case& c : cases) {
        pk_raw_packet p;
        p.flag = c.flag;
        p.pl = 8 + static_cast<std::int64_t>(c.raster.size());
        p.code = 65;
        p.tfm = width_075;
        p.dx = 31;
        p.w = c.w;
        p.h = c.h;
        p.voff = c.h - 1;
        p.raster = c.raster;
        // A normal character after the faulty packet shows that reading goes on with the next
        // packet, the junk adding only the messages and the bad-PK comment.
        outcome o = run_lumbrel(pk_with(pk_packet(p) + pk_character(example_glyph())), example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + "'101 \n" + junk_lines + "'101.\n") << c.what;
        EXPECT_TRUE(o.out_file.ends_with(example_character + bad_pk_comment)) << c.what << "\n" << o.out_file;
        EXPECT_TRUE(lists_balanced(o.out_file)) << c.what;
    }
}

TEST(LumbrelConvert, HugeRastersOfFewRunsAreQuick)
{
    const int white_then_black = 0;  // turn_on clear
    struct Case {
        const char* what;
        std::int32_t w, h, hoff, voff;
        std::vector<std::int64_t> runs;  // alternating, white first
        std::string rasters;
    };
    // Positions need 64 bits: in the widest case x = -hoff + column = 2^31 + 2^31 - 2 = 4294967294
    // and y = voff + 1 = 2^31. In the wide and tall case the one black pixel is at row 1, column
    // 5, so y = 32767 - 1 + 1 and the hex row is H04. Each case's runs add up to w x h.
    const Case cases[] = {
        {"widest raster, reference point far to the left", INT32_MAX, 1, INT32_MIN, INT32_MAX,
         {INT32_MAX - 1, 1},
         "   (RASTER D 4294967294 D 2147483648\n      '*')\n"},
        {"tallest raster", 1, INT32_MAX, 0, -1, {0, 1, INT32_MAX - 1},
         "   (RASTER D 0 D 0\n      '*')\n"},
        {"wide and tall", 1 << 16, 1 << 15, 0, (1 << 15) - 1,
         {(1 << 16) + 5, 1, (std::int64_t{1} << 31) - (1 << 16) - 6},
         "   (RASTER D 0 D 32767\n      H04)\n"},
    };
    for (const Case& c : cases) {
        std::vector<int> nybbles;
        // A first run of 0 means the raster starts black: the turn-on bit goes into the flag and
        // the zero run itself is not packed.
        bool turn_on = !c.runs.empty() && c.runs[0] == 0;
        for (std::size_t k = turn_on ? 1 : 0; k < c.runs.size(); ++k) {
            std::vector<int> n = pk_packed_number(c.runs[k], 13);
            nybbles.insert(nybbles.end(), n.begin(), n.end());
        }
        pk_raw_packet p;
        // dyn_f 13 in the high nybble, the turn-on bit 8, and 7 in the low bits for the long form.
        p.flag = 13 * 16 + (turn_on ? 8 : white_then_black) + 7;
        p.code = 65;
        p.tfm = width_075;
        p.dx = 31 * pixel;
        p.w = c.w;
        p.h = c.h;
        p.hoff = c.hoff;
        p.voff = c.voff;
        p.raster = pk_nybbles(nybbles);
        p.pl = 28 + static_cast<std::int64_t>(p.raster.size());
        outcome o = run_lumbrel(pk_with(pk_packet(p)), example_tfm());
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.out_file, preamble_lists + "(CHARACTER C A\n   (CHARWD R 0.75)\n   (CHARDX D 31)\n" +
                             c.rasters + "   )\n")
            << c.what;
    }
}

TEST(LumbrelConvert, NamesFromTheCommandLineAndThePrompts)
{
    const std::string pk = pk_with(pk_character(example_glyph()));
    const std::string tfm = example_tfm();

    // An empty answer at the first prompt prints the usage line and ends with exit code 0 and no
    // output file.
    outcome o = run_lumbrel(pk, tfm, {}, "\n");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "Input file [.pk]: Usage:  Lumbrel [<pk> [<chr>]]\n");
    EXPECT_FALSE(o.out_exists);

    // The input name font works like font.pk, and an empty answer at the second prompt takes the
    // default font.chr.
    o = run_lumbrel(pk, tfm, {}, "font\n\n");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "Input file [.pk]: Output file [font.chr]: '101.\n");
    EXPECT_EQ(o.out_file, preamble_lists + example_character);

    // An output name without extension gets .chr.
    o = run_lumbrel(pk, tfm, {}, "font.pk\nother\n", "other.chr");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.out_file, preamble_lists + example_character);

    // Names on the command line skip both prompts, and an output name with its own extension keeps
    // it.
    o = run_lumbrel(pk, tfm, {"font", "x.txt"}, "", "x.txt");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101.\n");
    EXPECT_EQ(o.out_file, preamble_lists + example_character);

    // An output file that cannot be opened ends the run with exit code 4.
    o = run_lumbrel(pk, tfm, {"font.pk", "no/such/dir/x.chr"});
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + "! Unable to open output file no/such/dir/x.chr\n");
}
