// Kestrine on bad input: missing and bad files, an output that is an input, the store
// running full, values at the ends of their ranges, and damaged CHR text. Files that
// cannot be read stop the run before the PK file is created; everything in the CHR
// text is reported and the run ends with exit code 0 and a complete PK file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

const std::string a_chr = preamble_lists + "(CHARACTER C A)\n";
const std::string old_pk = "an older PK file";

// A complete PK file: preamble first, postamble and no-ops up to a multiple of 4.
bool complete_pk(const std::string& pk)
{
    if (pk.size() < 4 || pk.size() % 4 != 0 || pk[0] != '\xF7')
        return false;
    std::size_t end = pk.find_last_not_of('\xF6');
    return end != std::string::npos && pk[end] == '\xF5';
}

} // namespace

TEST(KestrineBadInput, MissingInputsLeaveEveryFileAsItWas)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string terminal;
    };
    const Case cases[] = {
        {"no CHR file", {{"font.tfm", example_tfm()}, {"font.pk", old_pk}}, {"font"},
         "! File font.chr not found\n"},
        {"no TFM file", {{"font.chr", a_chr}, {"font.pk", old_pk}}, {"font"},
         "! File font.tfm not found\n"},
        {"no TFM file and no PK file yet", {{"font.chr", a_chr}}, {"font"},
         "! File font.tfm not found\n"},
        {"the PK file would be the CHR file",
         {{"font.chr", a_chr}, {"font.tfm", example_tfm()}, {"font.pk", old_pk}}, {"font", "font.chr"},
         "! Unable to open output file font.chr\n"},
        {"the PK file would be the TFM file",
         {{"font.chr", a_chr}, {"font.tfm", example_tfm()}, {"font.pk", old_pk}}, {"font", "font.tfm"},
         "! Unable to open output file font.tfm\n"},
    };
    for (const Case& c : cases) {
        temp_dir dir;
        write_files(dir.path, c.files);
        run_result r = run_program("kestrine", c.args, dir.path, "", {"TFMFONTS=.", "TEXMFCNF"});
        EXPECT_EQ(r.exit_code, 4) << c.what;
        EXPECT_EQ(r.output, banner + c.terminal) << c.what;
        EXPECT_EQ(changes_in(dir.path, c.files), "") << c.what;
    }

    // The same file under another name is still refused.
    temp_dir dir;
    const std::map<std::string, std::string> files = {{"font.chr", a_chr}, {"font.tfm", example_tfm()}};
    write_files(dir.path, files);
    ASSERT_EQ(::symlink("font.chr", (dir / "link.pk").c_str()), 0);
    run_result r = run_program("kestrine", {"font", "link.pk"}, dir.path, "", {"TFMFONTS=.", "TEXMFCNF"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.output, banner + "! Unable to open output file link.pk\n");
    EXPECT_EQ(changes_in(dir.path, files, {"link.pk"}), "");
}

TEST(KestrineBadInput, NoInputNameGivesTheUsageLine)
{
    outcome o = run_kestrine_with({}, {}, "\n");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "Input file [.chr]: Usage:  Kestrine [<chr> [<pk>]]\n");
    EXPECT_FALSE(o.out_exists);
}

TEST(KestrineBadInput, ABadTfmFileLeavesAnEmptyPkFile)
{
    tfm_raw_file short_header;
    short_header.lh = 1;
    short_header.header = {checksum};
    const std::string good = example_tfm();
    const std::string cases[] = {
        "",                                        // empty
        good.substr(0, good.size() - 16),          // the last width missing (and the rest)
        tfm_words(short_header),                   // lh = 1
    };
    for (const std::string& tfm : cases) {
        outcome o = run_kestrine_with({{"font.chr", a_chr}, {"font.tfm", tfm}, {"font.pk", old_pk}});
        EXPECT_EQ(o.run.exit_code, 4);
        EXPECT_EQ(o.run.output,
                  banner + " bad TFM file\n Use TFtoPL/PLtoTF to diagnose and correct the problem\n");
        EXPECT_TRUE(o.out_exists);
        EXPECT_EQ(o.out_file, "");
    }
}

TEST(KestrineBadInput, AFullStoreGivesOneMessageAndAnEmptyRaster)
{
    // Rows that differ from their neighbours take three cells each; row 21845 finds
    // fewer than five cells left below the end of the store.
    std::string chr = preamble_lists + "(CHARACTER C A\n(RASTER D 0 D 0\n";
    for (int k = 1; k <= 21900; ++k)
        chr += k % 2 ? "'*'\n" : "' *'\n";
    chr += ")\n(RASTER D 0 D 1 '*'))\n";
    outcome o = run_kestrine(chr);
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner +
                                "'101 \n"
                                "Sorry, this raster was too large for me [max_row=65535] (line 21851).\n"
                                "'*' \n"
                                "    \n"
                                "Junk after property value will be ignored (line 21852).\n"
                                "' \n"
                                "  *' \n"
                                ".\n");
    // The list after the full one draws into an empty raster.
    EXPECT_EQ(o.out_file, pk_with(std::string("\xD8\x09\x41\x0C\x00\x00\x1F\x01\x01\x00\x00\x10", 12)));
}

TEST(KestrineBadInput, RastersBeyondWhatAPkFileHoldsAreTooLarge)
{
    const std::string too_large = "Sorry, this raster was too large for me [max_row=65535] (line ";
    struct Case {
        const char* what;
        std::string chr;
        std::string terminal;
    };
    const Case cases[] = {
        // More pixels than a run count can hold: found when the character is packed.
        {"a rule of 2^23 by 2^23 pixels", "(CHARACTER C A (RULE D -8388608 D 8388607 D 8388607 D 8388607))\n",
         "'101 \n" + too_large + "5).\n...07) \n      ) \n.\n"},
        {"a rule of 46341 by 46341 pixels", "(CHARACTER C A (RULE D 0 D 0 D 46341 D 46341))\n",
         "'101 \n" + too_large + "5).\n(CHARACTER C A (RULE D 0 D 0 D 46341 D 46341) \n" +
             std::string(45, ' ') + ") \n.\n"},
        // Rows beyond 2^31 - 1 below the baseline: the 257th SKIP goes too far.
        {"white rows without end", "(CHARACTER C A (RASTER D 0 D 0" + [] {
             std::string s;
             for (int k = 0; k < 260; ++k)
                 s += "\n(SKIP D 8388607)";
             return s;
         }() + " '*'))\n",
         "'101 \n" + too_large + "262).\n(SKIP D 8388607) \n" + std::string(17, ' ') + "\n" +
             "Junk after property value will be ignored (line 263).\n \n(SKIP D 8388607) \n.\n"},
    };
    for (const Case& c : cases) {
        outcome o = run_kestrine(preamble_lists + c.chr);
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, pk_with(std::string("\xE0\x08\x41\x0C\x00\x00\x1F\x00\x00\x00\x00", 11)))
            << c.what;
    }
}

TEST(KestrineBadInput, ExtremeValuesGiveACompleteFont)
{
    const std::string cases[] = {
        "(HPPP R 0)(CHARACTER C B (PIXWD R 5))(CHARACTER C A)\n",
        "(HPPP R 32767.99)(ASPECTRATIO R 32767)(CHARACTER C A)(CHARACTER C B (CHARWD R 2047))\n",
        "(HPPP R -32767)(VPPP R 1)(ASPECTRATIO R -3)(CHARACTER C A (EXT D -8388608))\n",
        "(CHARACTER C A (RASTER D -8388608 D -8388608 '*') (RULE D 8388607 D 8388607 D 1 D 1))\n",
        "(CHARACTER C A (RULE D 8388607 D -8388608 D 8388607 D 8388607)"
        " (XRASTER D -8388608 D 8388607 H" + std::string(2000, 'F') + "))\n",
    };
    for (const std::string& chr : cases) {
        outcome o = run_kestrine(chr);
        EXPECT_EQ(o.run.exit_code, 0) << chr << o.run.output;
        EXPECT_EQ(o.run.errors, "") << chr;
        EXPECT_TRUE(complete_pk(o.out_file)) << chr;
        EXPECT_NO_THROW(pk_decode(o.out_file)) << chr;
    }
}

// Truncated and garbled CHR text, long lines and binary junk: the run always ends
// normally with a complete PK file (in the sanitizer build, without any fault).
TEST(KestrineBadInput, DamagedTextNeverStopsTheRun)
{
    const std::string seed = preamble_lists +
                             "(SPECIAL 'a' H62)\n"
                             "(CHARACTER C A\n"
                             "   (CHARWD R 0.75)\n"
                             "   (RASTER D 0 D 3\n"
                             "      '* *'\n"
                             "      H4F\n"
                             "      (SKIP D 2)\n"
                             "      '***')\n"
                             "   (XRASTER D 1 D 1 '*')\n"
                             "   (RULE D -2 D 0 D 5 D 3)\n"
                             "   (INVERT D 0 D 0 D 1 D 1)\n"
                             "   )\n";
    std::mt19937 random(7);
    auto pick = [&](std::size_t high) { return std::uniform_int_distribution<std::size_t>(0, high)(random); };
    std::vector<std::string> texts = {
        std::string(100000, 'x') + "\n(CHARACTER C A)",   // a very long line of junk
        "(CHARACTER C A (RASTER D 0 D 0 '" + std::string(70000, ' ') + "*'))",
        std::string("(\x01\x02\xFF\x80\t(\r\r\n\0(CHAR", 17),
        "((((((((((((((((((((",
        ")))))))))))",
        "",
    };
    for (int k = 0; k < 40; ++k) {
        std::string text = seed;
        for (std::size_t edits = pick(6) + 1; edits > 0; --edits) {
            std::size_t at = pick(text.size());
            switch (pick(3)) {
            case 0:
                text.erase(at, pick(20));
                break;
            case 1:
                text.insert(at, 1, "()'*H D9-.\t\x1A\xE9 "[pick(14)]);
                break;
            case 2:
                text.resize(at);
                break;
            default:
                text.insert(at, text.substr(pick(text.size()), pick(40)));
                break;
            }
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        outcome o = run_kestrine(text);
        EXPECT_EQ(o.run.exit_code, 0) << text;
        EXPECT_EQ(o.run.errors, "") << text;
        EXPECT_TRUE(complete_pk(o.out_file)) << text;
    }
}
