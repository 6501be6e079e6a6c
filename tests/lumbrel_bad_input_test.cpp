// Lumbrel on bad input: damaged PK files, missing and damaged TFM files. Each stop
// gives its message and exit code 4. A stop before the font files are open and the PK
// file is known to be one leaves no CHR file (an existing one stays as it was); a
// later one leaves a CHR file whose lists are closed, and after a bad PK file its
// closing comment says that the data has been changed.
#include <cerrno>
#include <climits>
#include <filesystem>

#include "lumbrel_fixture.h"

using namespace lumbrel_test;

namespace {

const std::string example_lists = "(CHARACTER C A\n   (CHARWD R 0.75)\n   (CHARDX D 31)\n";

// The example character with its raster replaced.
std::string example_packet(int flag, const std::string& raster, std::int64_t pl = -1)
{
    pk_raw_packet p;
    p.flag = flag;
    p.pl = pl >= 0 ? pl : 8 + static_cast<std::int64_t>(raster.size());
    p.code = 65;
    p.tfm = width_075;
    p.dx = 31;
    p.w = 3;
    p.h = 2;
    p.voff = 1;
    p.raster = raster;
    return pk_packet(p);
}

pk_raw_packet long_example()
{
    pk_raw_packet p;
    p.flag = 14 * 16 + 7;
    p.code = 65;
    p.tfm = width_075;
    p.dx = 31 * pixel;
    p.w = 3;
    p.h = 2;
    p.voff = 1;
    p.raster = "\xA8";
    p.pl = 29;
    return p;
}

const int packed_black_first = 13 * 16 + 8;  // dyn_f 13, turn_on

// A long-form packet of the example character, w by h pixels, its raster the run counts
// packed with dyn_f 13, black first (a count -n is the repeat count n: 14 and n, or 15
// for 1), then the bytes extra.
std::string packed_counts_packet(const std::vector<std::int64_t>& counts, std::int64_t w,
                                 std::int64_t h, std::int64_t voff,
                                 const std::string& extra = "")
{
    std::vector<int> nybbles;
    for (std::int64_t n : counts) {
        std::vector<int> number = pk_packed_number(n < 0 ? -n : n, 13);
        if (n == -1)
            number = {15};
        else if (n < 0)
            number.insert(number.begin(), 14);
        nybbles.insert(nybbles.end(), number.begin(), number.end());
    }
    pk_raw_packet p;
    p.flag = packed_black_first + 7;  // long form
    p.code = 65;
    p.tfm = width_075;
    p.dx = 31 * pixel;
    p.w = w;
    p.h = h;
    p.voff = voff;
    p.raster = pk_nybbles(nybbles) + extra;
    p.pl = 28 + static_cast<std::int64_t>(p.raster.size());
    return pk_packet(p);
}

} // namespace

TEST(LumbrelBadInput, DamagedPkFilesStopWithTheirListsClosed)
{
    struct Case {
        const char* what;
        std::string pk;
        std::string terminal;  // after the banner
        std::string chr;
    };
    const std::string example = pk_character(example_glyph());
    const std::string head = pk_head();
    const std::string lists_closed = example_lists + "   )\n";
    pk_raw_packet negative_pl = long_example();
    negative_pl.pl = -1;
    pk_raw_packet short_pl = long_example();
    short_pl.pl = 27;
    pk_raw_packet negative_w = long_example();
    negative_w.w = -3;
    pk_raw_packet negative_h = long_example();
    negative_h.h = INT_MIN;
    const Case cases[] = {
        {"ends in the preamble comment", head.substr(0, 5), bad_pk_lines,
         header_line + "(PREAMBLE)\n"},
        {"ends in the preamble numbers", head.substr(0, 20), bad_pk_lines,
         header_line + "(PREAMBLE 'abc')\n"},
        {"ends in a packet header", head + example.substr(0, 6), bad_pk_lines,
         preamble_lists + "(CHARACTER)\n"},
        {"ends in a raster", head + example_packet(14 * 16, std::string("\xA8\0\0", 3)).substr(0, 13),
         "'101" + bad_pk_lines, preamble_lists + lists_closed},
        {"ends after the last character", head + example, "'101" + bad_pk_lines,
         preamble_lists + lists_closed},
        {"ends in a special", head + "\xF0\x0A" "abc", bad_pk_lines,
         preamble_lists + "(SPECIAL)\n"},
        {"command 248", pk_with(example + "\xF8"), "'101" + bad_pk_lines,
         preamble_lists + example_character},
        {"command 255", pk_with("\xFF"), bad_pk_lines, preamble_lists},
        {"a second preamble", pk_with(head), bad_pk_lines, preamble_lists},
        {"negative xxx4 length", pk_with("\xF3" + be_bytes(0x80000000u, 4) + "abc"),
         bad_pk_lines, preamble_lists + "(SPECIAL)\n"},
        {"two repeat counts in a row", pk_with(example_packet(packed_black_first,
                                                              pk_nybbles({15, 1, 15, 1, 1, 1, 1, 1}))),
         "'101" + bad_pk_lines, preamble_lists + lists_closed},
        {"a repeat count beginning with 15", pk_with(example_packet(packed_black_first,
                                                                    pk_nybbles({14, 15, 1, 1, 1, 1, 1, 1}))),
         "'101" + bad_pk_lines, preamble_lists + lists_closed},
        {"a repeat count beginning with 14", pk_with(example_packet(packed_black_first,
                                                                    pk_nybbles({14, 14, 1, 1, 1, 1, 1, 1}))),
         "'101" + bad_pk_lines, preamble_lists + lists_closed},
        {"bit map past the packet end", pk_with(example_packet(14 * 16, "")), "'101" + bad_pk_lines,
         preamble_lists + lists_closed},
        {"run counts past the packet end, after the first row",
         pk_with(example_packet(packed_black_first, pk_nybbles({1, 1, 1}))), "'101" + bad_pk_lines,
         preamble_lists + example_lists + "   (RASTER D 0 D 2\n      '* *')\n   )\n"},
        {"negative raster length", pk_with(example_packet(14 * 16, "\xA8", 7)), "'101" + bad_pk_lines,
         preamble_lists + lists_closed},
        {"long form, negative packet length", pk_with(pk_packet(negative_pl)), bad_pk_lines,
         preamble_lists + "(CHARACTER)\n"},
        {"long form, packet length below 28", pk_with(pk_packet(short_pl)), "'101" + bad_pk_lines,
         preamble_lists + lists_closed},
        {"long form, negative width", pk_with(pk_packet(negative_w)), bad_pk_lines,
         preamble_lists + "(CHARACTER)\n"},
        {"long form, negative height", pk_with(pk_packet(negative_h)), bad_pk_lines,
         preamble_lists + "(CHARACTER)\n"},
    };
    for (const Case& c : cases) {
        outcome o = run_lumbrel(c.pk, example_tfm());
        EXPECT_EQ(o.run.exit_code, 4) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, c.chr + bad_pk_comment) << c.what;
        EXPECT_TRUE(lists_balanced(o.out_file)) << c.what;
    }
}

TEST(LumbrelBadInput, AFileThatIsNoPkFileStopsBeforeTheChrFileIsCreated)
{
    const std::string head = pk_head();
    const std::string example = pk_character(example_glyph());
    struct Case { const char* what; std::string pk; };
    const Case cases[] = {
        {"empty file", ""},
        {"three bytes only", head.substr(0, 3)},
        {"first byte not pre", "\xF8" + head.substr(1) + example},
        {"identification not 89", head.substr(0, 1) + "\x58" + head.substr(2) + example},
    };
    for (const Case& c : cases) {
        outcome o = run_lumbrel(c.pk, example_tfm());
        EXPECT_EQ(o.run.exit_code, 4) << c.what;
        EXPECT_EQ(o.run.output, banner + bad_pk_lines) << c.what;
        EXPECT_FALSE(o.out_exists) << c.what;
    }
}

TEST(LumbrelBadInput, NonFatalReportsBeforeAStopStillGetTheClosingComments)
{
    pk_glyph b = example_glyph();
    b.code = 66;
    std::string pk = pk_preamble("abc", design_size_10pt, 5, hppp_300, hppp_300) + pk_character(b) + "\xF8";
    outcome o = run_lumbrel(pk, example_tfm());
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner +
                                "Bad PK file: wrong checksum\n"
                                "'102 \n"
                                "Bad TFM file: missing character\n" +
                                bad_pk_lines);
    EXPECT_TRUE(o.out_file.ends_with("   )\n" + bad_pk_comment + missing_tfm_comment)) << o.out_file;
}

TEST(LumbrelBadInput, HugeRasterWithFewBytesStopsAtOnce)
{
    pk_raw_packet p = long_example();
    p.w = INT32_MAX;
    p.h = INT32_MAX;
    p.hoff = INT32_MIN;
    p.voff = INT32_MIN;
    outcome o = run_lumbrel(pk_with(pk_packet(p)), example_tfm());
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + "'101" + bad_pk_lines);
    EXPECT_EQ(o.out_file, preamble_lists + example_lists + "   )\n" + bad_pk_comment);
}

TEST(LumbrelBadInput, MissingFilesStopBeforeTheChrFileIsCreated)
{
    const std::string pk = pk_with(pk_character(example_glyph()));
    outcome o = run_lumbrel_with({{"font.pk", pk}});
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + "! File font.tfm not found\n");
    EXPECT_FALSE(o.out_exists);

    o = run_lumbrel_with({{"font.tfm", example_tfm()}});
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + "! File font.pk not found\n");
    EXPECT_FALSE(o.out_exists);

    // The TFM file is looked for by the input's name, not its directory.
    o = run_lumbrel_with({{"font.tfm", example_tfm()}}, {"sub/font"});
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_EQ(o.run.output, banner + "! File sub/font.pk not found\n");
    EXPECT_FALSE(o.out_exists);
}

TEST(LumbrelBadInput, DamagedTfmFilesStopBeforeThePkFileIsRead)
{
    auto good = [] {
        tfm_raw_file t;
        t.header = {checksum, design_size_10pt};
        t.bc = 65;
        t.ec = 65;
        t.char_info = {1 << 24};
        t.widths = {0, width_075};
        t.nw = 2;
        return t;
    };
    struct Case { const char* what; std::string tfm; };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    tfm_raw_file t = good();
    t.lh = 1;
    t.header = {checksum};
    cases.push_back({"header of one word", tfm_words(t)});
    t = good();
    t.lh = 0x8000;
    cases.push_back({"header length 32768", tfm_words(t)});
    t = good();
    t.ec = 256;
    cases.push_back({"ec 256", tfm_words(t)});
    t = good();
    t.bc = 0x8000;
    t.ec = 0x8001;
    cases.push_back({"bc 32768", tfm_words(t)});
    t = good();
    t.nw = 0;
    cases.push_back({"no widths", tfm_words(t)});
    t = good();
    t.nw = 257;
    cases.push_back({"257 widths", tfm_words(t)});
    t = good();
    t.char_info = {2 << 24};
    cases.push_back({"width index equal to nw", tfm_words(t)});
    t = good();
    t.widths = {0, 16 << 20};
    cases.push_back({"width of 16 design units", tfm_words(t)});
    t = good();
    t.header = {checksum, -design_size_10pt};
    cases.push_back({"negative design size", tfm_words(t)});
    t = good();
    t.widths = {0};
    cases.push_back({"one word short", tfm_words(t)});
    for (const Case& c : cases) {
        outcome o = run_lumbrel(pk_with(pk_character(example_glyph())), c.tfm);
        EXPECT_EQ(o.run.exit_code, 4) << c.what;
        EXPECT_EQ(o.run.output,
                  banner + " bad TFM file\n Use TFtoPL/PLtoTF to diagnose and correct the problem\n")
            << c.what;
        EXPECT_EQ(o.out_file, header_line) << c.what;
    }

    // The same file complete, ending right after its last width, and with a width of
    // -16 design units, is good.
    t = good();
    t.widths = {-(16 << 20), width_075};
    outcome o = run_lumbrel(pk_with(pk_character(example_glyph())), tfm_words(t));
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.out_file, preamble_lists + example_character);
}

TEST(LumbrelBadInput, ExtremeResolutionsAreWrittenWithoutHarm)
{
    // No resolution at all, and resolutions at the ends of the 32-bit range: the pixel
    // widths and ratios derived from them are written as they come out.
    struct Case { std::int32_t hppp, vppp; };
    const Case cases[] = {{0, 5}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {-1, 1}};
    for (const Case& c : cases) {
        std::string pk = pk_preamble("abc", design_size_10pt, checksum, c.hppp, c.vppp) +
                         pk_character(example_glyph());
        pk += pk_postamble(pk.size());
        outcome o = run_lumbrel(pk, example_tfm({{65, width_075}, {66, -(16 << 20)}}));
        EXPECT_EQ(o.run.exit_code, 0) << c.hppp;
        EXPECT_TRUE(o.run.output.starts_with(banner + "Warning: aspect ratio is ")) << o.run.output;
        EXPECT_TRUE(o.out_file.ends_with("   )\n   )\n")) << o.out_file;
        EXPECT_TRUE(lists_balanced(o.out_file)) << c.hppp;
    }
}

TEST(LumbrelBadInput, FailedRunsLeaveEveryExistingFileAsItWas)
{
    // A directory with a font and its TFM file, CHR files the user has edited, a GF
    // file, a TFM file whose PK file is missing, and a link to the PK file.
    const std::map<std::string, std::string> files = {
        {"font.pk", pk_with(pk_character(example_glyph()))},
        {"font.tfm", example_tfm()},
        {"font.chr", "(COMMENT edited by hand)\n"},
        {"font.600gf", "\xF7\x83\x01x"},
        {"other.tfm", example_tfm()},
        {"other.chr", "(COMMENT this one too)\n"},
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string terminal;  // after the banner
    };
    const std::string bad_pk = bad_pk_lines;
    const Case cases[] = {
        {"a reply naming no PK file", {}, "other\n\n",
         "Input file [.pk]: Output file [other.chr]: ! File other.pk not found\n"},
        {"the TFM file named as the input", {"other.tfm"}, "", bad_pk},
        {"a GF file named as the input", {"font.600gf"}, "", bad_pk},
        {"no TFM file for the name", {"nosuch.600pk"}, "", "! File nosuch.tfm not found\n"},
        {"the PK file named as the output", {"font.pk", "font.pk"}, "",
         "! Unable to open output file font.pk\n"},
        {"the TFM file named as the output", {"font.pk", "font.tfm"}, "",
         "! Unable to open output file font.tfm\n"},
        {"a link to the PK file named as the output", {"font.pk", "link.chr"}, "",
         "! Unable to open output file link.chr\n"},
    };
    for (const Case& c : cases) {
        temp_dir dir;
        write_files(dir.path, files);
        std::filesystem::create_symlink("font.pk", dir / "link.chr");
        run_result r = run_program("lumbrel", c.args, dir.path, c.input, {"TFMFONTS=.", "TEXMFCNF"});
        EXPECT_EQ(r.exit_code, 4) << c.what;
        EXPECT_EQ(r.output, banner + c.terminal) << c.what;
        EXPECT_EQ(changes_in(dir.path, files, {"link.chr"}), "") << c.what;
    }
}

TEST(LumbrelBadInput, AFailedWriteIsReportedOnALineOfItsOwn)
{
    // Eighty characters: their CHR text passes the 4096 bytes of the file's buffer, so
    // a write fails while the progress line shows codes.
    std::string commands;
    std::map<int, std::int32_t> widths;
    for (int code = 1; code <= 80; ++code) {
        pk_glyph g = example_glyph();
        g.code = code;
        commands += pk_character(g);
        widths[code] = width_075;
    }
    run_limits small_files;
    small_files.file_size = 100;  // the header line goes out, the first full buffer not
    run_outcome o = run_on_files("lumbrel", {{"font.pk", pk_with(commands)}, {"font.tfm", example_tfm(widths)}},
                                 {"font.pk"}, "font.chr", "", {"TFMFONTS=.", "TEXMFCNF"}, small_files);
    EXPECT_EQ(o.run.exit_code, EFBIG);
    ASSERT_GE(o.lines.size(), 3u) << o.run.output;
    EXPECT_EQ(o.lines.back(), "! I/O error on font.chr: File too large");
    // The progress line before it, ended with a blank as a message ends it.
    const std::string& progress = o.lines[o.lines.size() - 2];
    EXPECT_TRUE(progress.starts_with("'") && progress.ends_with(" ")) << progress;
}

TEST(LumbrelBadInput, AWideRasterIsCheckedInItsFirstStrip)
{
    // Rows with black pixels in the first and in a later strip: 150 columns (text
    // strips at 0 and 100) or 300 columns (a hexadecimal strip, then a text strip at
    // 290). Every strip takes the same runs, so a fault in them stops the run in the
    // first strip, with the rows above the faulty one written and nothing of it; a
    // repeat count or bytes left over show in every strip and are reported once.
    auto runs = [](int w, int second) {
        return std::vector<std::int64_t>{1, second - 1, 1, w - second - 1};
    };
    auto repeat = [](std::vector<std::int64_t> counts, std::int64_t r) {
        counts.insert(counts.begin(), -r);
        return counts;
    };
    auto join = [](std::initializer_list<std::vector<std::int64_t>> parts) {
        std::vector<std::int64_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<std::int64_t> row = runs(150, 100);
    const std::vector<std::int64_t> hex_row = runs(300, 290);
    const std::string two_rows = "   (RASTER D 0 D 4\n      '*'\n      '*')\n";
    const std::string four_rows = "D 4\n      '*'\n      '*'\n      '*'\n      '*')\n";
    const std::string both_strips = "   (RASTER D 0 " + four_rows + "   (RASTER D 100 " + four_rows;
    struct Case {
        const char* what;
        int w;
        std::vector<std::int64_t> counts;  // run counts, black first; -r a repeat count r
        std::string extra;                 // bytes after the run counts
        int exit_code;
        std::string terminal;              // after the banner
        std::string rasters;               // the CHARACTER list's RASTER lists
    };
    const Case cases[] = {
        {"run counts end in a row's first strip", 150, join({row, row, {1}}), "", 4,
         "'101" + bad_pk_lines, two_rows},
        {"run counts end in a row's second strip", 150, join({row, row, {1, 99}}), "", 4,
         "'101" + bad_pk_lines, two_rows},
        {"run counts end in a hexadecimal strip", 300, join({hex_row, {1, 5}}), "", 4,
         "'101" + bad_pk_lines, "   (RASTER D 0 D 4\n      H80)\n"},
        {"a second repeat count for a row", 150, join({repeat(row, 1), {-1, 1, -1, 99}}), "", 4,
         "'101" + bad_pk_lines, two_rows},
        {"a repeat count beyond the last row", 150, repeat(row, 5), "", 0,
         "'101 \n" + junk_lines + ".\n", both_strips},
        {"bytes after the raster", 150, join({row, repeat(row, 2)}), std::string(2, '\0'), 0,
         "'101 \n" + junk_lines + ".\n", both_strips},
    };
    for (const Case& c : cases) {
        outcome o =
            run_lumbrel(pk_with(packed_counts_packet(c.counts, c.w, 4, 3, c.extra)), example_tfm());
        EXPECT_EQ(o.run.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, preamble_lists + example_lists + c.rasters + "   )\n" + bad_pk_comment)
            << c.what;
    }
}

TEST(LumbrelBadInput, ARasterWiderThanThreeHexadecimalStripsIsWrittenAsANarrowOne)
{
    // 900 columns: its strips are made from the rows the first strip decodes whole. Rows
    // repeated, white, alike in one strip and not in another, a black run across a
    // strip's edge, white columns before the last strip; the lines are those that a
    // raster goes through its runs for, strip after strip. A fault in row 5 (the run
    // counts end there, or it has two repeat counts) stops the run in the first strip,
    // with the rows above it written.
    pk_glyph g = example_glyph();
    g.w = 900;
    g.h = 8;
    g.voff = 7;
    g.rows.assign(8, std::string(900, ' '));
    const std::vector<std::vector<int>> black = {
        {0, 400, 899}, {0, 400, 899}, {}, {}, {0, 404, 899}, {1, 404, 899},
        {276, 277, 278, 279, 280, 281, 282, 283, 404, 899}, {0, 899}};
    for (std::size_t r = 0; r < black.size(); ++r)
        for (int x : black[r])
            g.rows[r][static_cast<std::size_t>(x)] = '*';
    // The run counts without repeat counts up to a run in row 5, and the rest.
    const std::vector<std::int64_t> counts = pk_run_counts(g, false);
    std::size_t row_5 = 0;
    for (std::int64_t pixels = 0; pixels <= 5 * 900; ++row_5)
        pixels += counts[row_5];
    auto packed = [&](const std::vector<std::int64_t>& from_counts) {
        return packed_counts_packet(from_counts, g.w, g.h, g.voff);
    };
    std::vector<std::int64_t> two_repeats(counts.begin(), counts.begin() + row_5);
    two_repeats.insert(two_repeats.end(), {-1, -1});
    two_repeats.insert(two_repeats.end(), counts.begin() + row_5, counts.end());

    const std::string first_rows = "   (RASTER D 0 D 8\n      H80\n      H80\n      (SKIP D 2)\n"
                                   "      H80";
    const std::string zeros_15(30, '0');
    const std::string whole =
        first_rows + "\n      H40\n      H" + std::string(68, '0') + "0F\n      H80)\n" +
        "   (RASTER D 280 D 8\n      H" + zeros_15 + "80\n      H" + zeros_15 + "80\n" +
        "      (SKIP D 2)\n      H" + zeros_15 + "08\n      H" + zeros_15 + "08\n" +
        "      HF0" + std::string(28, '0') + "08)\n" +
        "   (RASTER D 899 D 8\n      '*'\n      '*'\n      (SKIP D 2)\n      '*'\n"
        "      '*'\n      '*'\n      '*')\n";
    struct Case {
        const char* what;
        std::string packet;
        int exit_code;
        std::string terminal;  // after the banner
        std::string chr;       // after the preamble
    };
    const Case cases[] = {
        {"bit map", pk_character(g, pk_packet_form::long_form, {14, false}), 0, "'101.\n",
         example_lists + whole + "   )\n"},
        {"run counts and repeat counts", pk_character(g, pk_packet_form::long_form, {-1, true}), 0,
         "'101.\n", example_lists + whole + "   )\n"},
        {"run counts ending in row 5",
         packed(std::vector<std::int64_t>(counts.begin(), counts.begin() + row_5)), 4,
         "'101" + bad_pk_lines, example_lists + first_rows + ")\n   )\n" + bad_pk_comment},
        {"two repeat counts in row 5", packed(two_repeats), 4, "'101" + bad_pk_lines,
         example_lists + first_rows + ")\n   )\n" + bad_pk_comment},
    };
    for (const Case& c : cases) {
        outcome o = run_lumbrel(pk_with(c.packet), example_tfm());
        EXPECT_EQ(o.run.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, preamble_lists + c.chr) << c.what;
    }
}
