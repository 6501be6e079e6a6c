// Kestrine's raster lists: RASTER and XRASTER rows as text and as hexadecimal digits,
// SKIP, RULE and INVERT, COPY without a saved raster, merged by or and exclusive or.
// The compiled packet is read back and its pixels and offsets compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

// The pixels of a character: its rows from the top ('*' black), and the upper-left
// corner of its top-left pixel; no rows for an empty raster.
struct picture {
    std::vector<std::string> rows;
    std::int64_t left = 0;
    std::int64_t top = 0;
    bool operator==(const picture&) const = default;
};

std::ostream& operator<<(std::ostream& os, const picture& p)
{
    os << "left " << p.left << ", top " << p.top << "\n";
    for (const std::string& r : p.rows)
        os << "|" << r << "|\n";
    return os;
}

picture picture_of(const pk_decoded_char& c)
{
    picture p;
    if (c.w == 0 || c.h == 0)
        return p;
    p.rows = c.rows;
    p.left = -c.hoff;
    p.top = c.voff + 1;
    return p;
}

// Every character of a compiled font as a picture, in order, and the terminal lines.
struct compiled {
    std::vector<picture> pictures;
    std::string terminal;  // after the banner
    int exit_code = -1;
};

compiled compile(const std::string& characters)
{
    outcome o = run_kestrine(preamble_lists + characters);
    compiled c;
    c.exit_code = o.run.exit_code;
    c.terminal = o.run.output.substr(std::min(banner.size(), o.run.output.size()));
    for (const pk_decoded_char& ch : pk_decode(o.out_file).chars)
        c.pictures.push_back(picture_of(ch));
    return c;
}

} // namespace

TEST(KestrineRaster, ListsDrawTheirPixels)
{
    struct Case {
        const char* lists;  // inside (CHARACTER C A ...)
        picture expected;
    };
    const Case cases[] = {
        {"(RASTER D 0 D 3 '**' '**' '**')", {{"**", "**", "**"}, 0, 3}},
        {"(RULE D -1 D 5 D 3 D 2)", {{"***", "***"}, -1, 5}},
        {"(RULE D -1 D 5 D 3 D 2) (INVERT D -1 D 5 D 3 D 2)", {}},
        // White rows at the top and bottom go, those in the middle stay.
        {"(RASTER D 0 D 5 '' '*' '   ' (SKIP D 1) '*' '')", {{"*", " ", " ", "*"}, 0, 4}},
        {"(RASTER D 0 D 1 '*') (XRASTER D 0 D 1 '**')", {{"*"}, 1, 1}},
        // A list left of and above the raster moves its edges; white rows fall away.
        {"(RASTER D 5 D 1 '*') (RASTER D 0 D 4 '' '' '' '*')", {{"*    *"}, 0, 1}},
        {"(RASTER D 0 D 1 '* *' '***')", {{"* *", "***"}, 0, 1}},
        {"(RASTER D 0 D 1 H80) (RASTER D 0 D 0 '*')", {{"*", "*"}, 0, 1}},
        {"(RASTER D 0 D 1 HFF00FF)", {{std::string(8, '*') + std::string(8, ' ') + std::string(8, '*')}, 0, 1}},
        {"(RASTER D 0 D 1 H41H42)", {{"*     *", "*    * "}, 1, 1}},
        {"(RASTER D 0 D 1 '  **') (XRASTER D 0 D 1 H3)", {}},
        {"(RASTER D 0 D 1 H30 h 3)", {{"**", "**"}, 2, 1}},
        {"(RASTER D 0 D 1 HFF80)", {{std::string(9, '*')}, 0, 1}},
        {"(RASTER D 0 D 2 '*' (SKIP D 0) '*')", {{"*", "*"}, 0, 2}},
        {"(RULE D 0 D 2 D 1 D 2)", {{"*", "*"}, 0, 2}},
        {"(RULE D 0 D 1 D 5 D 1) (INVERT D 2 D 1 D 5 D 1)", {{"**   **"}, 0, 1}},
        {"(RASTER D 0 D 1 '**') (COPY D 7 D 7) (XCOPY D 0 D 0)", {{"**"}, 0, 1}},
        {"(RASTER D 0 D 1 '*' (COMMENT a row) '**')", {{"* ", "**"}, 0, 1}},
        {"(RULE D 0 D 10 D 3 D 10) (RASTER D -2 D 12 '*' (SKIP D 5) '*****')",
         {{"*    ", "     ", "  ***", "  ***", "  ***", "  ***", "*****", "  ***", "  ***", "  ***",
           "  ***", "  ***"},
          -2, 12}},
    };
    std::string chr;
    for (const Case& c : cases)
        chr += std::string("(CHARACTER C A ") + c.lists + ")\n";
    compiled result = compile(chr);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.pictures.size(), std::size(cases)) << result.terminal;
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(result.pictures[k], cases[k].expected) << cases[k].lists;
}

TEST(KestrineRaster, BadRowsAreReportedAndEndTheirRow)
{
    struct Case {
        std::string chr;
        std::string message;  // after "'101 \n"
        picture expected;
    };
    const auto at = [](const std::string& message, const std::string& taken, const std::string& rest) {
        return message + " (line 5).\n" + taken + " \n" + std::string(taken.size(), ' ') + rest + "\n";
    };
    const Case cases[] = {
        // The run under way is dropped, and the rows before the next parenthesis.
        {"(CHARACTER C A (RASTER D 0 D 1 '* x*' '*'))\n",
         at("Bad raster string", "(CHARACTER C A (RASTER D 0 D 1 '* x", "*' '*')) "),
         {{"*"}, 0, 1}},
        // A row ended by the line or by a parenthesis keeps its pixels.
        {"(CHARACTER C A (RASTER D 0 D 1 '**\n))\n",
         at("Missing string delimiter", "(CHARACTER C A (RASTER D 0 D 1 '**", " "),
         {{"**"}, 0, 1}},
        {"(CHARACTER C A (RASTER D 0 D 1 '*' (SKIP D 1) '*))\n",
         at("Missing string delimiter", "(CHARACTER C A (RASTER D 0 D 1 '*' (SKIP D 1) '*", ")) "),
         {{"*", " ", "*"}, 0, 1}},
        // One digit and a character that is none: the digit is the byte's high half.
        {"(CHARACTER C A (RASTER D 0 D 1 H4G))\n",
         at("You need a hexadecimal digit here", "(CHARACTER C A (RASTER D 0 D 1 H4G", ")) "),
         {{"*"}, 1, 1}},
        // Integers need their D: the rows are skipped with the first error.
        {"(CHARACTER C A (RASTER 0 2 '*'))\n",
         at("A \"D\" value is needed here", "(CHARACTER C A (RASTER 0", " 2 '*')) ") +
             at("A \"D\" value is needed here", "(CHARACTER C A (RASTER 0 2 '*'", ")) "),
         {}},
    };
    for (const Case& c : cases) {
        compiled result = compile(c.chr);
        EXPECT_EQ(result.exit_code, 0) << c.chr;
        EXPECT_EQ(result.terminal, "'101 \n" + c.message + ".\n") << c.chr;
        ASSERT_EQ(result.pictures.size(), 1u) << c.chr;
        EXPECT_EQ(result.pictures[0], c.expected) << c.chr;
    }
}

// Random lists against a plain model: a set of black pixels, each list adding or
// inverting its own. Tall rules and long runs of equal rows are frequent, so that
// groups of rows are split, joined and repeated.
TEST(KestrineRaster, RandomListsMatchAPixelModel)
{
    std::mt19937 random(20240531);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string chr;
    std::vector<picture> expected;
    constexpr int characters = 150;
    for (int n = 0; n < characters; ++n) {
        std::set<std::pair<int, int>> black;  // (x, y) of upper-left corners
        auto paint = [&](int x, int y, bool invert) {
            auto p = std::make_pair(x, y);
            if (invert && black.count(p))
                black.erase(p);
            else
                black.insert(p);
        };
        chr += "(CHARACTER C A\n";
        for (int lists = pick(1, 5); lists > 0; --lists) {
            const int x = pick(-8, 8);
            const int y = pick(-8, 12);
            const bool invert = pick(0, 2) == 0;
            if (pick(0, 3) == 0) {
                const int w = pick(1, 9);
                const int h = pick(0, 3) == 0 ? pick(20, 60) : pick(1, 6);
                chr += std::string(invert ? "(INVERT" : "(RULE") + " D " + std::to_string(x) + " D " +
                       std::to_string(y) + " D " + std::to_string(w) + " D " + std::to_string(h) + ")\n";
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c)
                        paint(x + c, y - r, invert);
                continue;
            }
            chr += std::string(invert ? "(XRASTER" : "(RASTER") + " D " + std::to_string(x) + " D " +
                   std::to_string(y) + "\n";
            int row = 0;
            std::string previous = "*";
            for (int rows = pick(0, 8); rows > 0; --rows) {
                const int kind = pick(0, 9);
                if (kind == 0) {
                    const int skip = pick(0, 3);
                    chr += "   (SKIP D " + std::to_string(skip) + ")\n";
                    row += skip;
                    continue;
                }
                std::string pixels = previous;
                if (kind > 3) {  // a new row, else the previous one again
                    pixels.clear();
                    for (int length = pick(0, 12); length > 0; --length)
                        pixels += pick(0, 1) ? '*' : ' ';
                }
                previous = pixels;
                if (kind == 9 || kind == 1) {
                    // The same pixels as hexadecimal digits.
                    std::string hex = "H";
                    for (std::size_t k = 0; k < pixels.size(); k += 4) {
                        int digit = 0;
                        for (std::size_t b = 0; b < 4; ++b)
                            digit = 2 * digit + (k + b < pixels.size() && pixels[k + b] == '*');
                        hex += "0123456789ABCDEF"[digit];
                    }
                    chr += "   " + hex + "\n";
                } else {
                    chr += "   '" + pixels + "'\n";
                }
                for (std::size_t c = 0; c < pixels.size(); ++c)
                    if (pixels[c] == '*')
                        paint(x + static_cast<int>(c), y - row, invert);
                ++row;
            }
            chr += "   )\n";
        }
        chr += "   )\n";
        picture p;
        if (!black.empty()) {
            int min_x = black.begin()->first, max_x = min_x, min_y = black.begin()->second, max_y = min_y;
            for (const auto& [px, py] : black) {
                min_x = std::min(min_x, px);
                max_x = std::max(max_x, px);
                min_y = std::min(min_y, py);
                max_y = std::max(max_y, py);
            }
            p.left = min_x;
            p.top = max_y;
            p.rows.assign(static_cast<std::size_t>(max_y - min_y + 1),
                          std::string(static_cast<std::size_t>(max_x - min_x + 1), ' '));
            for (const auto& [px, py] : black)
                p.rows[static_cast<std::size_t>(max_y - py)][static_cast<std::size_t>(px - min_x)] = '*';
        }
        expected.push_back(p);
    }
    compiled result = compile(chr);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.pictures.size(), expected.size()) << result.terminal;
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(result.pictures[k], expected[k]) << "character " << k;
}
