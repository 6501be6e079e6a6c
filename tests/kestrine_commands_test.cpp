// Kestrine's raster editing commands end to end: a CHR file compiled by the program,
// the PK file read back with the independent decoder. Each case gives the pixels and
// offsets of the character and the exact terminal, and the packet must be byte for
// byte the one that a plain RASTER list of the same pixels compiles to, so the
// commands leave the raster in the form the packer expects (equal rows joined, no
// white rows at the edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

// A character's pixels: its rows from the top ('*' black) and the upper-left corner of
// its top-left pixel; no rows for an empty raster. Rows may be given short: they are
// filled with white to the widest.
struct glyph_picture {
    std::vector<std::string> rows;
    std::int64_t left = 0;
    std::int64_t top = 0;
    bool operator==(const glyph_picture&) const = default;
};

std::ostream& operator<<(std::ostream& os, const glyph_picture& p)
{
    os << "left " << p.left << ", top " << p.top << "\n";
    for (const std::string& r : p.rows)
        os << "|" << (r.size() > 100 ? r.substr(0, 100) + "..." : r) << "|\n";
    return os;
}

glyph_picture pic(std::int64_t left, std::int64_t top, std::vector<std::string> rows)
{
    std::size_t width = 0;
    for (const std::string& r : rows)
        width = std::max(width, r.size());
    for (std::string& r : rows)
        r.resize(width, ' ');
    return {rows, left, top};
}

const glyph_picture nothing{};

glyph_picture picture_of(const pk_decoded_char& c)
{
    if (c.w == 0 || c.h == 0)
        return {};
    return {c.rows, -static_cast<std::int64_t>(c.hoff), static_cast<std::int64_t>(c.voff) + 1};
}

// A line of the terminal: a message at a list of the character, shown with the line
// split where the reader stands, after it has taken `taken` of the list; or, with
// no list, a line of its own ("Global raster ...").
struct terminal_line {
    std::string text;
    int list = -1;
    std::string taken;
};

terminal_line own_line(const std::string& text)
{
    return {text, -1, ""};
}

terminal_line at_list(const std::string& text, int list, const std::string& taken)
{
    return {text, list, taken};
}

const std::string overflow = "Sorry, this raster was too large for me [max_row=65535]";
const std::string too_large =
    "Sorry, this raster would be too large for me [largest_coordinate=2147483647]";

std::string not_less(int limit)
{
    return "You need a number not less than " + std::to_string(limit) + " here";
}

std::string stored(int first)
{
    return "Global raster stored from " + std::to_string(first) + " to 65535";
}

// The lists of one CHARACTER list of the letter A, one to a line and three blanks in,
// after the four preamble lines and the line "(CHARACTER C A".
constexpr int first_list_line = 6;
const std::string indent = "   ";

std::string character_a(const std::vector<std::string>& lists)
{
    std::string chr = preamble_lists + "(CHARACTER C A\n";
    for (const std::string& l : lists)
        chr += indent + l + "\n";
    return chr + indent + ")\n";
}

std::string expected_terminal(const std::vector<std::string>& lists,
                              const std::vector<terminal_line>& lines)
{
    std::string t = "'101";
    if (!lines.empty())
        t += " \n";
    for (const terminal_line& l : lines) {
        if (l.list < 0) {
            t += l.text + "\n";
            continue;
        }
        const std::string& list = lists[static_cast<std::size_t>(l.list)];
        EXPECT_EQ(list.substr(0, l.taken.size()), l.taken) << "a message case out of step";
        t += l.text + " (line " + std::to_string(first_list_line + l.list) + ").\n" + indent +
             l.taken + " \n" + std::string(indent.size() + l.taken.size(), ' ') +
             list.substr(std::min(l.taken.size(), list.size())) + " \n";
    }
    return t + ".\n";
}

// The same pixels drawn by one RASTER list.
std::string drawn_by_raster(const glyph_picture& p)
{
    if (p.rows.empty())
        return character_a({});
    std::string raster = "(RASTER D " + std::to_string(p.left) + " D " + std::to_string(p.top);
    for (const std::string& r : p.rows)
        raster += " '" + r + "'";
    return character_a({raster + ")"});
}

struct command_case {
    const char* what;
    std::vector<std::string> lists;
    glyph_picture expected;
    std::vector<terminal_line> terminal;
};

void check(const command_case& c)
{
    SCOPED_TRACE(c.what);
    outcome o = run_kestrine(character_a(c.lists));
    EXPECT_EQ(o.run.exit_code, 0);
    ASSERT_EQ(o.run.output.substr(0, banner.size()), banner);
    EXPECT_EQ(o.run.output.substr(banner.size()), expected_terminal(c.lists, c.terminal));
    pk_decoded_font font = pk_decode(o.out_file);
    ASSERT_EQ(font.chars.size(), 1u);
    EXPECT_EQ(picture_of(font.chars[0]), c.expected);
    // A RASTER list reaches the coordinates of the CHR integers only.
    if (std::max(-c.expected.left, c.expected.left) <= 8388607 &&
        std::max(-c.expected.top, c.expected.top) <= 8388607) {
        outcome plain = run_kestrine(drawn_by_raster(c.expected));
        EXPECT_TRUE(o.out_file == plain.out_file) << "the packet differs from that of a RASTER list";
    }
}

// A raster with rows of different kinds, an empty row among them.
const std::string shape = "(RASTER D -3 D 4 '**  *' '*' ' ** **' '' '   *')";
const glyph_picture shape_pixels = pic(-3, 4, {"**  *", "*", " ** **", "", "   *"});

// A hexadecimal row of n times the digit A (1010): 2n runs of one pixel.
std::string alternating(std::size_t n)
{
    return "H" + std::string(n, 'A');
}

std::string alternating_pixels(std::size_t n)
{
    std::string row;
    for (std::size_t k = 0; k < n; ++k)
        row += "* * ";
    row.pop_back();
    return row;
}

} // namespace

TEST(KestrineCommands, MoveReflectAndExchange)
{
    const command_case cases[] = {
        {"the shifted pixel", {"(RASTER D 0 D 1 '*')", "(SHIFT D 3 D -2)"}, pic(3, -1, {"*"}), {}},
        {"a shift moves every pixel",
         {"(RASTER D -1 D 2 '* *' ' **')", "(SHIFT D 3 D -2)"}, pic(2, 0, {"* *", " **"}), {}},
        {"a shift of an empty raster reads its integers and does nothing",
         {"(SHIFT D 3 D -2)", "(RASTER D 0 D 1 '*')"}, pic(0, 1, {"*"}), {}},
        {"the least shift", {"(RASTER D 0 D 1 '*')", "(SHIFT D -8388608 D -8388608)"},
         pic(-8388608, -8388607, {"*"}), {}},
        {"XREFLECT", {shape, "(XREFLECT)"}, pic(-3, 4, {" *  **", "     *", "** ** ", "", "  *"}), {}},
        {"XREFLECT twice", {shape, "(XREFLECT)", "(XREFLECT)"}, shape_pixels, {}},
        {"XREFLECT puts a left edge at 0 to the right edge at 0",
         {"(RASTER D 0 D 1 '* **')", "(XREFLECT)"}, pic(-4, 1, {"** *"}), {}},
        {"YREFLECT", {shape, "(YREFLECT)"}, pic(-3, 1, {"   *", "", " ** **", "*", "**  *"}), {}},
        {"YREFLECT twice", {shape, "(YREFLECT)", "(YREFLECT)"}, shape_pixels, {}},
        {"XYEXCHANGE of the pixel at (2, 5)", {"(RASTER D 2 D 5 '*')", "(XYEXCHANGE)"},
         pic(4, 3, {"*"}), {}},
        {"XYEXCHANGE twice", {"(RASTER D 2 D 5 '*')", "(XYEXCHANGE)", "(XYEXCHANGE)"},
         pic(2, 5, {"*"}), {}},
        {"XYEXCHANGE of a shape", {shape, "(XYEXCHANGE)"},
         pic(-1, 3, {"  *", "  * *", "*", "  *", "  * *", "   **"}), {}},
        {"XYEXCHANGE of a shape twice", {shape, "(XYEXCHANGE)", "(XYEXCHANGE)"}, shape_pixels, {}},
        {"ENLARGE 1 1 changes nothing", {shape, "(ENLARGE D 1 D 1)"}, shape_pixels, {}},
        {"ENLARGE 2 3 of the pixel at (-1, 1)", {"(RASTER D -1 D 1 '*')", "(ENLARGE D 2 D 3)"},
         pic(-2, 3, {"**", "**", "**"}), {}},
        {"ENLARGE 3 2 of two rows", {"(RASTER D 1 D 1 '* *' ' *')", "(ENLARGE D 3 D 2)"},
         pic(3, 2, {"***   ***", "***   ***", "   ***", "   ***"}), {}},
        {"the commands on an empty raster",
         {"(XREFLECT)", "(YREFLECT)", "(XYEXCHANGE)", "(ENLARGE D 2 D 2)", "(CLIP D 0 D 0 D 1 D 1)",
          "(REDUCE D 2 D 2)", "(CLEAN)", "(SHIFT D 1 D 1)"},
         nothing, {}},
    };
    for (const command_case& c : cases)
        check(c);
}

TEST(KestrineCommands, Clip)
{
    const std::string ring = "(RASTER D 0 D 3 '***' '* *' '***')";
    const glyph_picture ring_pixels = pic(0, 3, {"***", "* *", "***"});
    const command_case cases[] = {
        {"a rectangle round the raster", {ring, "(CLIP D -1 D 4 D 5 D 5)"}, ring_pixels, {}},
        {"the raster's own bounds", {ring, "(CLIP D 0 D 3 D 3 D 3)"}, ring_pixels, {}},
        {"a rectangle that misses", {ring, "(CLIP D 10 D 10 D 2 D 2)"}, nothing, {}},
        {"no overlap in x", {ring, "(CLIP D 3 D 3 D 2 D 3)"}, nothing, {}},
        {"no overlap in y", {ring, "(CLIP D 0 D 5 D 3 D 2)"}, nothing, {}},
        {"the single pixel at (0, 1)", {ring, "(CLIP D 0 D 1 D 1 D 1)"}, pic(0, 1, {"*"}), {}},
        {"a white pixel alone", {ring, "(CLIP D 1 D 2 D 1 D 1)"}, nothing, {}},
        {"equal rows left next to each other", {"(RASTER D 0 D 2 '* *' '** ')", "(CLIP D 0 D 2 D 1 D 2)"},
         pic(0, 2, {"*", "*"}), {}},
        {"white rows left at the top", {"(RASTER D 0 D 3 ' *' '' '*')", "(CLIP D 0 D 3 D 1 D 3)"},
         pic(0, 1, {"*"}), {}},
        {"columns cut on the left and a middle row", {"(RULE D 0 D 2 D 5 D 2)", "(CLIP D 2 D 2 D 10 D 1)"},
         pic(2, 2, {"***"}), {}},
        {"runs shortened and dropped", {shape, "(CLIP D -2 D 4 D 3 D 3)"},
         pic(-2, 4, {"*", "", "**"}), {}},
    };
    for (const command_case& c : cases)
        check(c);
}

TEST(KestrineCommands, ReduceAndClean)
{
    const command_case cases[] = {
        {"REDUCE 1 1 changes nothing", {shape, "(REDUCE D 1 D 1)"}, shape_pixels, {}},
        {"a full 2-by-2 block", {"(RULE D 0 D 2 D 2 D 2)", "(REDUCE D 2 D 2)"}, pic(0, 1, {"*"}), {}},
        // Two of four is a tie: the window of 3 by 3 reaching one column right and one
        // row down decides.
        {"a tie with a white window", {"(RASTER D 0 D 2 '*' '*')", "(REDUCE D 2 D 2)"}, nothing, {}},
        {"a tie with a black window", {"(RASTER D 0 D 2 '* *' '* *' '***')", "(REDUCE D 2 D 2)"},
         pic(0, 1, {"*"}), {}},
        // The grid of multiples: the pixel (1, 1) lies in the block from x = 0 to 2.
        {"the grid, not the raster", {"(RASTER D 1 D 1 '*')", "(REDUCE D 2 D 1)"}, nothing, {}},
        {"blocks left of the reference point", {"(RULE D -4 D 3 D 4 D 3)", "(REDUCE D 2 D 3)"},
         pic(-2, 1, {"**"}), {}},
        {"ENLARGE then the same REDUCE", {shape, "(ENLARGE D 3 D 2)", "(REDUCE D 3 D 2)"}, shape_pixels, {}},
        {"an isolated pixel goes", {"(RASTER D 0 D 1 '*')", "(CLEAN)"}, nothing, {}},
        {"pixels touching at a corner stay", {"(RASTER D 0 D 2 '*' ' *')", "(CLEAN)"},
         pic(0, 2, {"*", " *"}), {}},
        {"a neighbour two columns away in the next row", {"(RASTER D 0 D 2 '*' '  **')", "(CLEAN)"},
         pic(2, 1, {"**"}), {}},
        {"a hole in a solid block is filled",
         {"(RULE D 0 D 3 D 5 D 3)", "(INVERT D 2 D 2 D 1 D 1)", "(CLEAN)"},
         pic(0, 3, {"*****", "*****", "*****"}), {}},
        {"a run of two stays", {"(RASTER D 0 D 1 '**')", "(CLEAN)"}, pic(0, 1, {"**"}), {}},
        {"a hole of two stays", {"(RULE D 0 D 3 D 6 D 3)", "(INVERT D 2 D 2 D 2 D 1)", "(CLEAN)"},
         pic(0, 3, {"******", "**  **", "******"}), {}},
    };
    for (const command_case& c : cases)
        check(c);
}

TEST(KestrineCommands, SaveSwapAndBigpixel)
{
    const command_case cases[] = {
        // The shape takes 17 cells of row groups and the end cell.
        {"SAVE then COPY 0 0", {shape, "(SAVE)", "(COPY D 0 D 0)"}, shape_pixels, {own_line(stored(65518))}},
        {"SAVE leaves the raster empty", {shape, "(SAVE)"}, nothing, {own_line(stored(65518))}},
        {"SAVE of a single pixel", {"(RASTER D 0 D 1 '*')", "(SAVE)", "(COPY D 2 D -1)"},
         pic(2, 0, {"*"}), {own_line(stored(65532))}},
        {"a tall rule is one row group", {"(RULE D 0 D 9 D 2 D 9)", "(SAVE)"}, nothing,
         {own_line(stored(65532))}},
        {"SAVE of an empty raster discards the saved one",
         {"(RASTER D 0 D 1 '*')", "(SAVE)", "(SAVE)", "(COPY D 0 D 0)"}, nothing,
         {own_line(stored(65532)), own_line("Global raster is empty")}},
        {"SWAP exchanges the rasters",
         {"(RASTER D 0 D 1 '**')", "(SAVE)", "(RASTER D 0 D 3 '*')", "(SWAP)", "(SHIFT D 0 D 1)",
          "(COPY D 0 D 0)"},
         pic(0, 3, {"*", "**"}), {own_line(stored(65532)), own_line(stored(65532))}},
        {"SWAP twice gives both back",
         {"(RASTER D 0 D 1 '**')", "(SAVE)", "(RASTER D 5 D 3 '* *')", "(SWAP)", "(SWAP)",
          "(XCOPY D 5 D 2)"},
         pic(6, 3, {"**"}),
         {own_line(stored(65532)), own_line(stored(65530)), own_line(stored(65532))}},
        {"SWAP of an empty raster takes the saved one",
         {"(RASTER D 0 D 1 '*')", "(SAVE)", "(SWAP)", "(COPY D 5 D 0)"}, pic(0, 1, {"*"}),
         {own_line(stored(65532)), own_line("Global raster is empty")}},
        {"BIGPIXEL without a saved raster", {"(RASTER D 0 D 1 '*')", "(BIGPIXEL D 0 D 0)"}, nothing, {}},
        {"BIGPIXEL with the pixel at (0, 0) changes nothing",
         {"(RASTER D 0 D 0 '*')", "(SAVE)", shape, "(BIGPIXEL D 1 D 1)"}, shape_pixels,
         {own_line(stored(65532))}},
        {"BIGPIXEL with the pixel at (0, 1) moves the raster up",
         {"(RASTER D 0 D 1 '*')", "(SAVE)", shape, "(BIGPIXEL D 1 D 1)"},
         pic(-3, 5, {"**  *", "*", " ** **", "", "   *"}), {own_line(stored(65532))}},
        {"BIGPIXEL on a grid wider than the saved raster",
         {"(RASTER D 0 D 2 '**' '*')", "(SAVE)", "(RASTER D 0 D 1 '* *')", "(BIGPIXEL D 3 D 2)"},
         pic(0, 4, {"**    **", "*     *"}), {own_line(stored(65529))}},
        {"BIGPIXEL of a tall rule", {"(RASTER D 0 D 1 '* ')", "(SAVE)", "(RULE D 0 D 3 D 2 D 3)",
                                     "(BIGPIXEL D 2 D 1)"},
         pic(0, 4, {"* *", "* *", "* *"}), {own_line(stored(65532))}},
    };
    for (const command_case& c : cases)
        check(c);
}

// The saved raster lives on from one character to the next, and the report of SAVE
// ends the progress line.
TEST(KestrineCommands, TheSavedRasterOutlivesItsCharacter)
{
    outcome o = run_kestrine(preamble_lists + "(CHARACTER C A (RASTER D 0 D 1 '*') (SAVE))\n" +
                             "(CHARACTER C A (EXT D 1) (COPY D 1 D 0))\n" +
                             "(CHARACTER C A (EXT D 2) (SWAP))\n" + "(CHARACTER C A (EXT D 3) (COPY D 0 D 0))\n");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "'101 \n" + stored(65532) + "\n'101.1 '101.2 \nGlobal raster is empty\n" +
                                "'101.3.\n");
    pk_decoded_font font = pk_decode(o.out_file);
    ASSERT_EQ(font.chars.size(), 4u);
    EXPECT_EQ(picture_of(font.chars[0]), nothing);
    EXPECT_EQ(picture_of(font.chars[1]), pic(1, 1, {"*"}));
    EXPECT_EQ(picture_of(font.chars[2]), pic(0, 1, {"*"}));
    EXPECT_EQ(picture_of(font.chars[3]), nothing);
    EXPECT_EQ(font.chars[3].code, 3 * 256 + 65);
}

// COPY and XCOPY take the saved raster's equal rows a group at a time: a saved column
// two thousand million rows tall is copied in a blink (read row by row it took half a
// minute, beyond the runner's limits).
TEST(KestrineCommands, TallSavedRastersAreCopiedAGroupAtATime)
{
    const std::string column = "(RASTER D 0 D 1 '*') (ENLARGE D 1 D 8388607) (ENLARGE D 1 D 255)";
    outcome drawn = run_kestrine(preamble_lists + "(CHARACTER C A " + column + ")\n");
    outcome copied = run_kestrine(preamble_lists + "(CHARACTER C A " + column +
                                  " (SAVE) (COPY D 0 D 0))\n");
    EXPECT_FALSE(copied.run.timed_out);
    EXPECT_EQ(copied.run.output, banner + "'101 \n" + stored(65532) + "\n.\n");
    EXPECT_TRUE(copied.out_file == drawn.out_file) << "the copy differs from the column drawn";
    outcome undone = run_kestrine(preamble_lists + "(CHARACTER C A " + column +
                                  " (SAVE) (COPY D 0 D 0) (XCOPY D 0 D 0))\n");
    EXPECT_FALSE(undone.run.timed_out);
    outcome empty = run_kestrine(preamble_lists + "(CHARACTER C A)\n");
    EXPECT_TRUE(undone.out_file == empty.out_file) << "XCOPY of the copy leaves pixels";
}

// An argument below its least value is reported by the scanner and the least value
// used; the arguments are read also when the raster is empty.
TEST(KestrineCommands, ArgumentsBelowTheirLimits)
{
    const command_case cases[] = {
        {"CLIP's width and height", {"(RASTER D 0 D 2 '**' '**')", "(CLIP D 0 D 1 D 0 D -3)"},
         pic(0, 1, {"*"}),
         {at_list(not_less(1), 1, "(CLIP D 0 D 1 D 0 "), at_list(not_less(1), 1, "(CLIP D 0 D 1 D 0 D -3")}},
        {"CLIP of an empty raster reads them all the same", {"(CLIP D 0 D 0 D 0 D 0)"}, nothing,
         {at_list(not_less(1), 0, "(CLIP D 0 D 0 D 0 "), at_list(not_less(1), 0, "(CLIP D 0 D 0 D 0 D 0")}},
        {"ENLARGE", {"(RASTER D 0 D 1 '*')", "(ENLARGE D 0 D 2)"}, pic(0, 2, {"*", "*"}),
         {at_list(not_less(1), 1, "(ENLARGE D 0 ")}},
        {"REDUCE", {"(RULE D 0 D 2 D 2 D 2)", "(REDUCE D -5 D 2)"}, pic(0, 1, {"**"}),
         {at_list(not_less(1), 1, "(REDUCE D -5 ")}},
        {"BIGPIXEL's limits are the saved raster's width and height",
         {"(RASTER D 0 D 2 '**' '*')", "(SAVE)", "(RASTER D 0 D 1 '* *')", "(BIGPIXEL D 1 D 1)"},
         pic(0, 4, {"**  **", "*   *"}),
         {own_line(stored(65529)), at_list(not_less(2), 3, "(BIGPIXEL D 1 "),
          at_list(not_less(2), 3, "(BIGPIXEL D 1 D 1")}},
        {"BIGPIXEL's limits without a saved raster are 0", {"(BIGPIXEL D -1 D -2)"}, nothing,
         {at_list(not_less(0), 0, "(BIGPIXEL D -1 "), at_list(not_less(0), 0, "(BIGPIXEL D -1 D -2")}},
        // The scanner's own range: 8388608 is no integer, and 0 is used.
        {"beyond the integers", {"(RASTER D 0 D 1 '*')", "(SHIFT D 1 D 8388608)"}, pic(1, 1, {"*"}),
         {at_list("Integer constants must be less than 8388608", 1, "(SHIFT D 1 D 8388608")}},
    };
    for (const command_case& c : cases)
        check(c);
}

// Results beyond the coordinate limits are refused and the raster stays as it was.
TEST(KestrineCommands, CoordinatesBeyondTheLimitsAreRefused)
{
    std::vector<std::string> far_right = {"(RASTER D 0 D 1 '*')"};
    for (int k = 0; k < 256; ++k)
        far_right.push_back("(SHIFT D 8388607 D 0)");
    far_right.push_back("(SHIFT D 254 D 0)");  // the right edge at 2147483647
    far_right.push_back("(SHIFT D 1 D 0)");
    std::vector<std::string> reflected = far_right;
    reflected.push_back("(XREFLECT)");
    std::vector<std::string> far_down = {"(RASTER D 0 D 1 '*')"};
    for (int k = 0; k < 256; ++k)
        far_down.push_back("(SHIFT D -8388608 D -8388608)");
    const int last_right = static_cast<int>(far_right.size()) - 1;
    const command_case cases[] = {
        {"ENLARGE by the largest factors twice",
         {"(RASTER D 0 D 1 '*')", "(ENLARGE D 8388607 D 8388607)", "(ENLARGE D 8388607 D 8388607)",
          "(CLIP D 0 D 8388607 D 2 D 1)"},
         pic(0, 8388607, {"**"}),
         {at_list(too_large, 2, "(ENLARGE D 8388607 D 8388607")}},
        {"BIGPIXEL on a huge grid",
         {"(RASTER D 0 D 1 '*')", "(SAVE)", "(RULE D 255 D 1 D 3 D 1)", "(BIGPIXEL D 8388607 D 1)"},
         pic(255, 1, {"***"}),
         {own_line(stored(65532)), at_list(too_large, 3, "(BIGPIXEL D 8388607 D 1")}},
        {"SHIFT to the right edge and one further", far_right, pic(2147483646, 1, {"*"}),
         {at_list(too_large, last_right, "(SHIFT D 1 D 0")}},
        {"a reflection of the far right", reflected, pic(-2147483647, 1, {"*"}),
         {at_list(too_large, last_right, "(SHIFT D 1 D 0")}},
        {"SHIFT past the lower left", far_down, pic(-2139095040, -2139095039, {"*"}),
         {at_list(too_large, 256, "(SHIFT D -8388608 D -8388608")}},
    };
    for (const command_case& c : cases)
        check(c);
}

// The store of 65536 cells: a saved raster of a known size at the top leaves a known
// number of free cells. Every overflow leaves the raster empty and reading goes on.
TEST(KestrineCommands, StoreLimits)
{
    // YREFLECT moves each row group but the top one into the free cells: the raster
    // '*' over a row of 1640 runs takes cells 1 to 3284 (3285 holds the end mark), its
    // bottom group 3281 cells. A saved raster from cell 6567 leaves exactly 3281 free
    // cells, one from 6566 one fewer.
    const std::string reflected = "(RASTER D 0 D 2 '*' " + alternating(820) + ")";
    const std::string saved_from_6567 = "(RASTER D 0 D 2 '*' " + alternating(14741) + ")";
    const std::string saved_from_6566 = "(RASTER D 0 D 1 " + alternating(14742) + ")";
    // SWAP needs max_row div 10 = 6553 free cells: with the saved raster from 6567 a
    // raster of 12 cells of row groups swaps, one of 13 does not.
    const std::string twelve_cells = "(RASTER D 0 D 2 '*' '* * * *')";
    const std::string thirteen_cells = "(RASTER D 0 D 3 '*' '* * *' '*')";
    // SAVE first lets go of the saved raster: a raster of 58981 cells of row groups is
    // saved, one of 58982 is not.
    const std::string saves = "(RASTER D 0 D 1 " + alternating(14745) + ")";
    const std::string saves_not = "(RASTER D 0 D 2 '*' " + alternating(14744) + "8)";

    const command_case cases[] = {
        {"YREFLECT with just enough free cells", {saved_from_6567, "(SAVE)", reflected, "(YREFLECT)"},
         pic(0, 0, {alternating_pixels(820), "*"}), {own_line(stored(6567))}},
        {"YREFLECT with one cell fewer",
         {saved_from_6566, "(SAVE)", reflected, "(YREFLECT)", "(RASTER D 0 D 1 '*')"}, pic(0, 1, {"*"}),
         {own_line(stored(6566)), at_list(overflow, 3, "(YREFLECT")}},
        {"SWAP with just enough free cells",
         {saved_from_6567, "(SAVE)", twelve_cells, "(SWAP)", "(CLIP D 0 D 2 D 1 D 1)", "(COPY D 0 D 0)"},
         pic(0, 2, {"*", "* * * *"}), {own_line(stored(6567)), own_line(stored(65523))}},
        {"SWAP with one cell fewer loses both rasters",
         {saved_from_6567, "(SAVE)", thirteen_cells, "(SWAP)", "(RASTER D 0 D 1 '**')", "(COPY D 0 D 0)"},
         pic(0, 1, {"**"}), {own_line(stored(6567)), at_list(overflow, 3, "(SWAP")}},
        {"SAVE with just enough free cells", {saves, "(SAVE)"}, nothing, {own_line(stored(6554))}},
        {"SAVE with one cell fewer loses both rasters",
         {"(RASTER D 5 D 5 '*')", "(SAVE)", saves_not, "(SAVE)", "(RASTER D 0 D 1 '**')", "(COPY D 0 D 0)"},
         pic(0, 1, {"**"}), {own_line(stored(65532)), at_list(overflow, 3, "(SAVE")}},
        // REDUCE counts 2 cells for each of the 40001 block columns.
        {"REDUCE without room for its counts",
         {"(RASTER D 0 D 1 '*')", "(RASTER D 39999 D 1 '*')", "(REDUCE D 1 D 2)", "(RASTER D 0 D 1 '*')"},
         pic(0, 1, {"*"}), {at_list(overflow, 2, "(REDUCE D 1 D 2")}},
        // A row of 20000 runs becomes 40000 rows of alternating colours.
        {"XYEXCHANGE running out of cells",
         {"(RASTER D 0 D 1 " + alternating(10000) + ")", "(XYEXCHANGE)",
          "(RASTER D 0 D 1 '*')"},
         pic(0, 1, {"*"}), {at_list(overflow, 1, "(XYEXCHANGE")}},
        // 400 copies of a row of 100 runs.
        {"BIGPIXEL running out of cells",
         {"(RASTER D 0 D 1 " + alternating(50) + ")", "(SAVE)", "(RASTER D 0 D 1 H" + std::string(100, 'F') + ")",
          "(BIGPIXEL D 200 D 1)", "(RASTER D 0 D 1 '*')"},
         pic(0, 1, {"*"}), {own_line(stored(65334)), at_list(overflow, 3, "(BIGPIXEL D 200 D 1")}},
    };
    for (const command_case& c : cases)
        check(c);
}
