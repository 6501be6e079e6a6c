// Kestrine reads the rows of a raster as Lumbrel writes them, one to a line, a line at
// a time: the same font and the same terminal lines must come out whatever the layout
// of the rows (line ends, rows sharing a line, blanks after a row, lower-case digits,
// lines falling anywhere in the blocks of text read), a line that repeats the row
// line before it must give the same as any other line with that row, and a store that
// runs full in the middle of a row must show the place where reading the row character
// by character stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kestrine.h"
#include "kestrine_fixture.h"
#include "whole_rows.h"

using namespace kestrine_test;

namespace {

// A message at a line of the file: the line split where the reader stands.
std::string at(const std::string& message, int line, const std::string& taken,
               const std::string& rest)
{
    return message + " (line " + std::to_string(line) + ").\n" + taken + " \n" +
           std::string(taken.size(), ' ') + rest + "\n";
}

// 'A' with an empty raster: flag 224, pl 8, width 0.75, dx 31.
const std::string empty_a = std::string("\xE0\x08\x41\x0C\x00\x00\x1F\x00\x00\x00\x00", 11);

// A row of a strip: its pixels, or a number of white rows (SKIP).
struct strip_row {
    std::string pixels;  // '*' black, ' ' white
    int skip = 0;
};

struct strip {
    int x = 0;
    int y = 0;
    bool hex = true;
    std::vector<strip_row> rows;
};

std::string hex_digits(const std::string& pixels, bool lower)
{
    std::string hex;
    for (std::size_t k = 0; k < pixels.size(); k += 4) {
        int digit = 0;
        for (std::size_t b = 0; b < 4; ++b)
            digit = 2 * digit + (k + b < pixels.size() && pixels[k + b] == '*');
        hex += (lower ? "0123456789abcdef" : "0123456789ABCDEF")[digit];
    }
    return hex;
}

// Wide characters in strips side by side, as Lumbrel writes them: rows of long runs,
// rows repeated, white rows, SKIP lists.
std::vector<std::vector<strip>> wide_characters(std::mt19937& random)
{
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::vector<strip>> characters(3);
    for (std::vector<strip>& strips : characters) {
        const int width = pick(0, 1) ? 280 : 64;
        for (int s = pick(2, 4), x = pick(-5, 5); s > 0; --s, x += width) {
            strip st;
            st.x = x;
            st.y = pick(60, 140);
            st.hex = width > 64 || pick(0, 1);
            std::string previous(static_cast<std::size_t>(width), ' ');
            for (int rows = pick(40, 120); rows > 0; --rows) {
                const int kind = pick(0, 9);
                if (kind == 0) {
                    st.rows.push_back({"", pick(0, 5)});
                    continue;
                }
                std::string pixels = previous;
                if (kind > 3) {
                    pixels.assign(static_cast<std::size_t>(width), ' ');
                    for (int runs = pick(0, 4); runs > 0; --runs) {
                        const int a = pick(0, width - 1);
                        const int b = pick(a, std::min(width, a + pick(1, 200)));
                        for (int c = a; c < b; ++c)
                            pixels[static_cast<std::size_t>(c)] = '*';
                    }
                }
                previous = pixels;
                st.rows.push_back({pixels, 0});
            }
            strips.push_back(st);
        }
    }
    return characters;
}

struct layout {
    const char* what;
    std::string line_end;
    std::string first_line;    // before everything else
    std::string between_rows;  // "" for a line end
    std::string after_row;     // after each row
    bool lower;                // lower-case digits
};

std::string chr_text(const std::vector<std::vector<strip>>& characters, const layout& l)
{
    std::string text = l.first_line;
    for (const char* line :
         {"(DESIGNSIZE R 10)", "(CHECKSUM O 1234567)", "(HPPP R 4.1511)", "(RESOLUTION R 300)"})
        text += line + l.line_end;
    for (std::size_t n = 0; n < characters.size(); ++n) {
        text += "(CHARACTER D " + std::to_string(65 + n);
        for (const strip& s : characters[n]) {
            text += l.line_end + "   (RASTER D " + std::to_string(s.x) + " D " +
                    std::to_string(s.y);
            bool first = true;
            for (const strip_row& row : s.rows) {
                text += first || l.between_rows.empty() ? l.line_end + "      " : l.between_rows;
                first = false;
                if (row.pixels.empty())
                    text += "(SKIP D " + std::to_string(row.skip) + ")";
                else if (s.hex)
                    text += "H" + hex_digits(row.pixels, l.lower);
                else
                    text += "'" + row.pixels + "'";
                text += l.after_row;
            }
            text += ")";
        }
        text += ")" + l.line_end;
    }
    return text;
}

} // namespace

// A row line is taken apart with a table of the steps of its digits, by character: its
// digits must be the reader's, each with the pixels that the reader gives it, after
// white and after black.
TEST(KestrineRows, TheStepsOfARowLineAreThoseOfTheReadersDigits)
{
    using namespace whole_rows_detail;
    auto run = std::make_unique<kestrine_run>();
    build_char_to_code(run->reader);
    const auto step = [](int pixels) { return 16 * first_change[pixels] + after_change[pixels]; };
    for (int c = 0; c < 256; ++c) {
        const int d = run->reader.hex_digit[c];
        const int end = static_cast<int>(step_end);
        EXPECT_EQ(digit_steps.at[c], d < 0 ? end : step(d)) << c;
        EXPECT_EQ(digit_steps.at[after_black + c], d < 0 ? end : step(d ^ 15)) << c;
    }
    for (int pixels = 0; pixels < 16; ++pixels)
        EXPECT_EQ(digit_steps.at[after_pixels + pixels], step(pixels)) << pixels;
}

TEST(KestrineRows, EveryLayoutOfTheRowsGivesTheSameFont)
{
    std::mt19937 random(20250612);
    const std::vector<std::vector<strip>> characters = wide_characters(random);
    std::vector<layout> layouts = {
        {"one row to a line", "\n", "", "", "", false},
        {"CR LF", "\r\n", "", "", "", false},
        {"CR", "\r", "", "", "", false},
        {"rows sharing lines", "\n", "", " ", "", false},
        {"a blank after each row", "\n", "", "", " ", false},
        {"lower-case digits", "\n", "", "", "", true},
    };
    // The lines ending at every place of the blocks of text read.
    for (int shift = 1; shift <= 77; shift += 19) {
        const std::string comment =
            "(COMMENT " + std::string(static_cast<std::size_t>(shift), 'x') + ")\n";
        layouts.push_back({"lines moved in the blocks", "\n", comment, "", "", false});
    }
    const std::string tfm = example_tfm({{65, width_075}, {66, width_075}, {67, width_075}});

    const outcome first = run_kestrine(chr_text(characters, layouts[0]), tfm);
    EXPECT_EQ(first.run.exit_code, 0);
    EXPECT_EQ(first.run.output, banner + "'101 '102 '103.\n");
    EXPECT_EQ(pk_decode(first.out_file).chars.size(), 3u);
    for (const layout& l : layouts) {
        const outcome o = run_kestrine(chr_text(characters, l), tfm);
        EXPECT_EQ(o.run.output, first.run.output) << l.what;
        EXPECT_EQ(o.out_file, first.out_file) << l.what;
    }
}

TEST(KestrineRows, AStoreFullInTheMiddleOfARowShowsWhereItsReadingStands)
{
    // Rows that differ from their neighbours take three cells each; the last row, with
    // many runs, finds the store full after some of them. The rows before it stand at
    // the line's start, or indented as consistently as the lines before them, which
    // are then read many lines at a time.
    auto filled = [](int rows, const std::string& last_line, bool indented) {
        std::string chr = preamble_lists + "(CHARACTER C A\n   (RASTER D 0 D 0\n";
        const std::string indentation = indented ? "      " : "";
        for (int k = 1; k <= rows; ++k)
            chr += indentation + (k % 2 ? "'*'\n" : "' *'\n");
        return chr + last_line + "\n" + indentation + "))\n";
    };
    const std::string too_large = "Sorry, this raster was too large for me [max_row=65535]";
    const std::string junk = "Junk after property value will be ignored";
    struct Case {
        const char* what;
        int rows;
        std::string last_line;
        std::string taken;  // the line's piece at the message, taken and not
        std::string rest;
        int junk_later;     // the junk is reported this many characters further on
    };
    const std::string hex_line = "      H" + std::string(70, '5');
    std::string quoted_line = "      '";
    for (int k = 0; k < 100; ++k)
        quoted_line += "* ";
    quoted_line += "'";
    const Case cases[] = {
        {"hexadecimal digits, full in the line's first piece", 21830, hex_line,
         hex_line.substr(0, 20), hex_line.substr(20, 39) + "...", 0},
        {"hexadecimal digits, full in its last piece", 21764, hex_line,
         "..." + hex_line.substr(59, 11), hex_line.substr(70) + " ", 0},
        {"blanks and asterisks, full in a middle piece", 21800, quoted_line,
         "..." + quoted_line.substr(118, 23), quoted_line.substr(141, 36) + "...", 1},
    };
    for (const Case& c : cases) {
        for (const bool indented : {false, true}) {
            // Also with the last line running on from one block of text read into the
            // next, its part in the first block this long: a comment before it all moves
            // it there.
            const std::string chr = filled(c.rows, c.last_line, indented);
            const std::size_t last_start = chr.rfind("\n" + c.last_line + "\n") + 1;
            for (const std::size_t in_first : {0, 1, 6, 7, 8, 30, 59, 60, 76, 77}) {
                std::string before;
                if (in_first > 0) {
                    const std::size_t end = (last_start + 11 + in_first) / 1024 * 1024 + 1024;
                    before = "(COMMENT " + std::string(end - last_start - in_first - 11, 'x') +
                             ")\n";
                }
                const outcome o = run_kestrine(before + chr);
                const int line = c.rows + 7 + (in_first > 0 ? 1 : 0);
                const std::size_t later = static_cast<std::size_t>(c.junk_later);
                EXPECT_EQ(o.run.exit_code, 0) << c.what;
                const std::string junk_taken = c.taken + c.rest.substr(0, later);
                EXPECT_EQ(o.run.output, banner + "'101 \n" +
                                            at(too_large, line, c.taken, c.rest) +
                                            at(junk, line, junk_taken, c.rest.substr(later)) +
                                            ".\n")
                    << c.what << (indented ? ", indented" : "") << ", " << in_first
                    << " bytes in the first block";
                EXPECT_EQ(o.out_file, pk_with(empty_a)) << c.what;
            }
        }
    }
}

namespace {

// A raster list of rows on lines of their own, each row's pixels written as a quoted
// row, or in hexadecimal when hex; the list's ")" on the last row's line.
std::string row_lines(int x, int y, const std::vector<std::string>& rows,
                      const std::vector<bool>& hex)
{
    std::string text = "   (RASTER D " + std::to_string(x) + " D " + std::to_string(y);
    for (std::size_t k = 0; k < rows.size(); ++k)
        text += "\n      " + (hex[k] ? "H" + hex_digits(rows[k], false) : "'" + rows[k] + "'");
    return text + ")";
}

struct list_rows {
    int x = 0;
    int y = 0;
    std::vector<std::string> rows;
};

// A character of such lists, its rows written in hexadecimal when hex, else quoted; in
// the other form on every other line counting back from each list's last when
// alternate, so that no row line repeats the line before it.
std::string same_rows_chr(const std::vector<list_rows>& lists, bool hex, bool alternate,
                          const std::string& before = "", const std::string& end = "))\n")
{
    std::string text = before + preamble_lists + "(CHARACTER C A\n";
    for (const list_rows& l : lists) {
        std::vector<bool> forms;
        for (std::size_t k = 0; k < l.rows.size(); ++k)
            forms.push_back(alternate && (l.rows.size() - 1 - k) % 2 == 1 ? !hex : hex);
        text += row_lines(l.x, l.y, l.rows, forms) + "\n";
    }
    text.pop_back();
    return text + end;
}

} // namespace

TEST(KestrineRows, ALineRepeatingTheRowLineBeforeItIsTheSameRow)
{
    const std::string a = "  ****      ****";
    const std::string b = "        ********";
    const std::string c = "**  **  **  **  ";
    const std::string white(16, ' ');
    const std::string wide = std::string(37, ' ') + std::string(190, '*') + std::string(73, ' ');
    const std::string wide2 = std::string(120, ' ') + std::string(100, '*') + std::string(80, ' ');
    const std::string wide3 = std::string(5, '*') + std::string(295, ' ');
    // Rows of a wide strip changing every few rows, under long repeated lines.
    std::vector<std::string> changing;
    for (int k = 0; k < 60; ++k)
        changing.push_back(k % 7 < 3 ? wide2 : wide3);
    // Long repeated lines broken by a single other one here and there, the lines around
    // it the same (the rest of a block is mostly repeated lines up to its last).
    std::vector<std::string> broken(60, wide);
    for (const int k : {6, 19, 20, 33, 47})
        broken[static_cast<std::size_t>(k)] = k == 20 ? wide3 : wide2;
    struct Case {
        const char* what;
        std::vector<list_rows> lists;
        std::string end = "))\n";
    };
    const Case cases[] = {
        {"rows repeated, the last before the list's close", {{0, 9, {a, a, a, b, b, c, c, c}}}},
        {"white rows repeated above, between and below",
         {{3, 5, {white, white, a, a, white, white, b, white, white, white}}}},
        {"over an old raster whose rows change under the repeated lines",
         {{0, 9, {a, a, b, b, b, c, white, a}}, {8, 9, {c, c, c, c, c, c, c, c, c, c}}}},
        {"over an old raster of fewer rows", {{0, 9, {b, b}}, {4, 10, {a, a, a, a, a}}}},
        {"long rows repeated across the ends of the blocks read",
         {{0, 50, std::vector<std::string>(60, wide)}}},
        {"long rows repeated across the ends of the blocks, over an old raster that changes",
         {{0, 50, changing}, {0, 50, std::vector<std::string>(60, wide)}}},
        {"long repeated rows broken by single other rows", {{0, 50, broken}}},
        {"long repeated rows broken by single other rows, over an old raster",
         {{0, 50, changing}, {0, 50, broken}}},
        {"the file ending after a repeated row", {{0, 9, {a, b, b, b}}}, ""},
        {"the file ending in a line end after a repeated row", {{0, 9, {a, b, b, b}}}, "\n"},
    };
    for (const Case& c : cases) {
        for (const bool hex : {true, false}) {
            // The lines falling anywhere in the blocks of text read.
            for (int shift = 0; shift < 100; shift += 33) {
                const std::string before =
                    "(COMMENT " + std::string(static_cast<std::size_t>(shift), 'x') + ")\n";
                const outcome o = run_kestrine(same_rows_chr(c.lists, hex, false, before, c.end));
                const outcome other =
                    run_kestrine(same_rows_chr(c.lists, hex, true, before, c.end));
                EXPECT_EQ(o.run.output, other.run.output) << c.what << ", shift " << shift;
                EXPECT_EQ(o.run.exit_code, other.run.exit_code) << c.what;
                EXPECT_EQ(o.out_file, other.out_file) << c.what << ", shift " << shift;
                EXPECT_EQ(pk_decode(o.out_file).chars.size(), 1u) << c.what;
            }
        }
    }
}

TEST(KestrineRows, ARowLineNearTheLimitOfItsRunsIsTheRowReadCharacterByCharacter)
{
    // A row line is taken apart at once when it has at most 256 black runs, and read a
    // character at a time otherwise; a blank after each row has every row read a
    // character at a time. Runs of one pixel: two of them within each digit (A), or
    // one from the end of a digit into the next (5).
    std::vector<std::string> rows;
    for (const int n : {255, 256, 257}) {
        std::string ones, shifted;
        for (int k = 0; k < n; ++k) {
            ones += "* ";
            shifted += " *";
        }
        rows.push_back(ones);
        rows.push_back(shifted);
    }
    for (const bool hex : {true, false}) {
        std::string text[2];
        for (int blank = 0; blank < 2; ++blank) {
            text[blank] = preamble_lists + "(CHARACTER C A\n";
            // A second list over the first merges its rows with them.
            for (const bool second : {false, true}) {
                text[blank] += "   (RASTER D 0 D 9";
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    const std::string& row = rows[second ? rows.size() - 1 - k : k];
                    text[blank] += "\n      ";
                    text[blank] += hex ? "H" + hex_digits(row, false) : "'" + row + "'";
                    text[blank] += blank == 1 ? " " : "";
                }
                text[blank] += second ? ")" : ")\n";
            }
            text[blank] += ")\n";
        }
        const outcome o = run_kestrine(text[0]);
        const outcome usual = run_kestrine(text[1]);
        EXPECT_EQ(o.run.exit_code, 0) << hex;
        EXPECT_EQ(o.run.output, banner + "'101.\n") << hex;
        EXPECT_EQ(o.run.output, usual.run.output) << hex;
        EXPECT_EQ(o.out_file, usual.out_file) << hex;
        EXPECT_EQ(pk_decode(o.out_file).chars.size(), 1u) << hex;
    }
}

TEST(KestrineRows, AStoreFullAtARepeatedRowLineStopsAsAtAnyOther)
{
    // The rows before fill the store but for the room the last row takes (and a little
    // more): merging it once more, before it joins the row above, does not fit.
    std::string chr = preamble_lists + "(CHARACTER C A\n(RASTER D 0 D 0\n";
    for (int k = 1; k <= 21724; ++k)
        chr += k % 2 ? "'*'\n" : "' *'\n";
    const std::string row = "      H" + std::string(70, '5');
    const outcome o = run_kestrine(chr + row + "\n" + row + "\n))\n");
    const std::string too_large = "Sorry, this raster was too large for me [max_row=65535]";
    EXPECT_EQ(o.run.exit_code, 0);
    // The second row line, at the run that does not fit, then its rest taken as junk.
    const std::string taken = row.substr(0, 30);
    const std::string rest = row.substr(30, 29) + "...";
    EXPECT_EQ(o.run.output, banner + "'101 \n" + at(too_large, 21732, taken, rest) +
                                at("Junk after property value will be ignored", 21732, taken,
                                   rest) +
                                ".\n");
    EXPECT_EQ(o.out_file, pk_with(empty_a));
}

namespace {

// A character whose raster all but fills the store: rows taking turns, each a group of
// its own, then three rows of twenty runs; then pixel, a further list or a rule.
std::string nearly_full_character(int rows, const std::string& pixel)
{
    std::string chr = preamble_lists + "(CHARACTER C A\n   (RASTER D 0 D 0\n";
    for (int k = 0; k < rows; ++k)
        chr += k % 2 == 0 ? "      '*'\n" : "      ' *'\n";
    std::string runs = "      '";
    for (int k = 0; k < 20; ++k)
        runs += "* ";
    for (int k = 0; k < 3; ++k)
        chr += runs + "'\n";
    return chr + "      )\n" + pixel + "   )\n";
}

} // namespace

TEST(KestrineRows, OldRowsCopiedAtOnceFindTheStoreFullWhereRowByRowTheyWould)
{
    // A raster that all but fills the store (nearly_full_character). A further list of
    // one pixel at its top leaves the rest of the old raster to come through unchanged,
    // its groups copied at once; a rule of the same pixel takes them row by row. Both must
    // find the store full at the same sizes, and give the same font where it is not.
    const std::string too_large = "Sorry, this raster was too large";
    int full = 0;
    for (int rows = 21785; rows <= 21806; ++rows) {
        const outcome copied =
            run_kestrine(nearly_full_character(rows, "   (RASTER D 100 D 0 '*')\n"));
        const outcome by_rows =
            run_kestrine(nearly_full_character(rows, "   (RULE D 100 D 0 D 1 D 1)\n"));
        const bool copied_full = copied.run.output.find(too_large) != std::string::npos;
        EXPECT_EQ(copied_full, by_rows.run.output.find(too_large) != std::string::npos)
            << rows << " rows";
        EXPECT_EQ(copied.run.exit_code, by_rows.run.exit_code) << rows << " rows";
        EXPECT_EQ(copied.out_file, by_rows.out_file) << rows << " rows";
        full += copied_full;
    }
    // The sizes tried reach the store's end: some fit, some do not.
    EXPECT_GT(full, 0);
    EXPECT_LT(full, 22);
}

TEST(KestrineRows, OldRowsAboveAListStayWhereTheyAreAndFindTheStoreFullAsRowByRow)
{
    // The same raster, and a list of one pixel further down: the old rows above it stay
    // where they are rather than being lifted and copied back. A rule of the same pixel
    // takes them row by row. Both must find the store full at the same sizes, and give
    // the same font where it is not: the pixel within the rows taking turns, at the first
    // of the rows of twenty runs, just below the raster, and below it after white rows.
    const std::string too_large = "Sorry, this raster was too large";
    for (const int below : {-10900, 0, 3, 6}) {
        int full = 0;
        for (int rows = 21785; rows <= 21806; ++rows) {
            const std::string y = std::to_string(-(rows + below));
            const outcome kept = run_kestrine(
                nearly_full_character(rows, "   (RASTER D 100 D " + y + " '*')\n"));
            const outcome by_rows = run_kestrine(
                nearly_full_character(rows, "   (RULE D 100 D " + y + " D 1 D 1)\n"));
            const bool kept_full = kept.run.output.find(too_large) != std::string::npos;
            EXPECT_EQ(kept_full, by_rows.run.output.find(too_large) != std::string::npos)
                << rows << " rows, " << below;
            EXPECT_EQ(kept.run.exit_code, by_rows.run.exit_code) << rows << " rows, " << below;
            EXPECT_EQ(kept.out_file, by_rows.out_file) << rows << " rows, " << below;
            full += kept_full;
        }
        // The sizes tried reach the store's end: some fit, some do not.
        EXPECT_GT(full, 0) << below;
        EXPECT_LT(full, 22) << below;
    }
}

TEST(KestrineRows, ARowLineBeyondTheCoordinateLimitsStopsAsAtAnyOther)
{
    // Rows merged a line at a time are held to the coordinate limits as rows read one
    // character at a time are: the row whose right edge would pass 2147483647 from a
    // raster's left edge at -2147483647, or whose lower edge would pass -2147483647, is
    // the one reported, after the rows before it on lines of their own.
    std::string far_left = "   (RASTER D 0 D 1 '*')\n";
    for (int k = 0; k < 256; ++k)
        far_left += "   (SHIFT D 8388607 D 0)\n";
    far_left += "   (SHIFT D 254 D 0)\n   (XREFLECT)\n";  // the pixel at -2147483647
    std::string far_down;  // from the list's top at -8388608, 2139095035 white rows
    for (int k = 0; k < 255; ++k)
        far_down += "      (SKIP D 8388607)\n";
    far_down += "      (SKIP D 250)\n";
    struct Case {
        const char* what;
        std::string before;  // in the character, before the list
        std::string list;    // the list's corner and its first lines
        std::vector<std::string> rows;
        std::size_t beyond;  // the row that leaves the limits
    };
    const Case cases[] = {
        {"the right edge", far_left, "(RASTER D -3 D 1\n", {"*", "**", " **", "   *", "*"}, 3},
        {"the lower edge", "", "(RASTER D 0 D -8388608\n" + far_down,
         {"*", " *", "*", " *", "*", " *"}, 4},
        {"the lower edge, the rows repeated", "", "(RASTER D 0 D -8388608\n" + far_down,
         {"*", "*", "*", "*", "*", "*"}, 4},
    };
    const std::string too_large = "Sorry, this raster was too large for me [max_row=65535]";
    const std::string junk = "Junk after property value will be ignored";
    for (const Case& c : cases) {
        std::string chr = preamble_lists + "(CHARACTER C A\n" + c.before + "   " + c.list;
        int line = 0;
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            if (k == c.beyond)
                line = static_cast<int>(std::count(chr.begin(), chr.end(), '\n')) + 1;
            chr += "      '" + c.rows[k] + "'\n";
        }
        const outcome o = run_kestrine(chr + "      ))\n");
        EXPECT_EQ(o.run.exit_code, 0) << c.what;
        // The row reported at its end, the rows after it taken for junk.
        const std::string row = "      '" + c.rows[c.beyond] + "'";
        EXPECT_EQ(o.run.output, banner + "'101 \n" + at(too_large, line, row, " ") +
                                    at(junk, line + 1, "      '", c.rows[c.beyond + 1] + "' ") +
                                    ".\n")
            << c.what;
        EXPECT_EQ(o.out_file, pk_with(empty_a)) << c.what;
    }
}

TEST(KestrineRows, ARowLineMovedDeeperIsWarnedAboutOnce)
{
    // Twelve rows as consistently indented as the lines before them, then rows more
    // deeply indented: the first of those is reported, the next ones set the new
    // indentation. The rows all alike (each line repeating the one before), or two
    // rows taking turns.
    for (const bool alike : {true, false}) {
        const std::string rows[2] = {"H0FF00F", alike ? "H0FF00F" : "HF0F0FF"};
        std::string chr = preamble_lists + "(CHARACTER C A\n   (RASTER D 0 D 9";
        std::string same = chr;
        for (int k = 0; k < 16; ++k) {
            chr += (k < 12 ? "\n      " : "\n        ") + rows[k % 2];
            same += "\n      " + rows[k % 2];
        }
        const outcome o = run_kestrine(chr + "))\n");
        const outcome expected = run_kestrine(same + "))\n");
        EXPECT_EQ(o.run.exit_code, 0);
        EXPECT_EQ(o.run.output,
                  banner + "'101 \n" +
                      at("Warning: Inconsistent indentation; you are at parenthesis level 2",
                         19, "        ", rows[0] + " ") +
                      ".\n")
            << (alike ? "rows alike" : "rows taking turns");
        EXPECT_EQ(o.out_file, expected.out_file);
    }
}
