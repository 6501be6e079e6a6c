// Kestrine's lexical reader on whole CHR files: illegal characters, the two-line
// display of long lines, the indentation warnings and lists left open at the end of
// the file. Each run goes on to exit code 0 and a complete PK file.
#include <gtest/gtest.h>

#include <string>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

// 'A' with an empty raster: flag 224, pl 8, width 0.75, dx 31.
const std::string empty_a = std::string("\xE0\x08\x41\x0C\x00\x00\x1F\x00\x00\x00\x00", 11);
// 'A' as the single pixel with its upper-left corner at (0, 1): flag 216 (dyn_f 13,
// black first), one run count of 1.
const std::string pixel_a =
    std::string("\xD8\x09\x41\x0C\x00\x00\x1F\x01\x01\x00\x00\x10", 12);

// A message at a line of the file: the line split where the reader stands.
std::string at(const std::string& message, int line, const std::string& taken,
               const std::string& rest)
{
    return message + " (line " + std::to_string(line) + ").\n" + taken + " \n" +
           std::string(taken.size(), ' ') + rest + "\n";
}

} // namespace

TEST(KestrineReader, BadTextIsReportedAtItsLineAndTheRunGoesOn)
{
    struct Case {
        const char* what;
        std::string chr;  // after the preamble lists (lines 1 to 4)
        std::string terminal;
        std::string packets;
    };
    const std::string long_rest(60, 'x');
    const Case cases[] = {
        {"a tab is illegal, read as ?, then junk",
         "(CHARACTER C A\t(CHARWD R 0.75))\n",
         "'101 \n" +
             at("Illegal character in the file", 5, "(CHARACTER C A\t", "(CHARWD R 0.75)) ") +
             at("There's junk here that is not in parentheses", 5, "(CHARACTER C A\t",
                "(CHARWD R 0.75)) ") +
             ".\n",
         empty_a},
        {"an error in the second piece of a long line",
         "(CHARACTER C A (COMMENT " + std::string(40, 'x') + ") ? )\n",
         "'101 \n" +
             at("There's junk here that is not in parentheses", 5, "...xxxxx) ?", " ) ") +
             ".\n",
         empty_a},
        {"an error in the first piece of a long line",
         "(CHARACTER C A ? (COMMENT " + long_rest + "))\n",
         "'101 \n" +
             at("There's junk here that is not in parentheses", 5, "(CHARACTER C A ?",
                " (COMMENT " + std::string(33, 'x') + "...") +
             ".\n",
         empty_a},
        {"lists still open at the end of the file",
         "(CHARACTER C A\n   (RASTER D 0 D 1\n      '*'\n",
         // The end of the file reads as one line of ")" after another, each piece a
         // continuation of the one before.
         "'101 \n" + at("File ended unexpectedly: No closing \")\"", 8, ")", "...") +
             at("File ended unexpectedly: No closing \")\"", 8, "...)", "...") +
             at("File ended unexpectedly: No closing \")\"", 8, "...)", "...") + ".\n",
         pixel_a},
    };
    for (const Case& c : cases) {
        outcome o = run_kestrine(preamble_lists + c.chr);
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, pk_with(c.packets)) << c.what;
    }
}

TEST(KestrineReader, IndentationWarningsComeAfterTenConsistentLines)
{
    auto lines = [](int n, const std::string& line) {
        std::string s;
        for (int k = 0; k < n; ++k)
            s += line;
        return s;
    };
    struct Case {
        const char* what;
        std::string chr;
        std::string terminal;
    };
    const std::string inconsistent = "Warning: Inconsistent indentation; you are at parenthesis level 1";
    const Case cases[] = {
        {"ten lines, then one blank too many",
         "(CHARACTER C A\n" + lines(10, "   (COMMENT)\n") + "    (COMMENT)\n)\n",
         "'101 \n" + at(inconsistent, 16, "    ", "(COMMENT) ") + ".\n"},
        {"nine lines, then one blank too many",
         "(CHARACTER C A\n" + lines(9, "   (COMMENT)\n") + "    (COMMENT)\n)\n", "'101.\n"},
        {"a second change right after the first",
         "(CHARACTER C A\n" + lines(10, "   (COMMENT)\n") + "    (COMMENT)\n  (COMMENT)\n)\n",
         "'101 \n" + at(inconsistent, 16, "    ", "(COMMENT) ") + ".\n"},
        {"an indented line at level zero after ten unindented ones",
         lines(6, "(COMMENT)\n") + " (CHARACTER C A)\n",
         at("Warning: Indented line occurred at level zero", 11, " ", "(CHARACTER C A) ") +
             "'101.\n"},
    };
    for (const Case& c : cases) {
        outcome o = run_kestrine(preamble_lists + c.chr);
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
        EXPECT_EQ(o.out_file, pk_with(empty_a)) << c.what;
    }
}
