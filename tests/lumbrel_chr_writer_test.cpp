// The CHR writer: list layout, the value forms and the breaking of strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chr_writer.h"
#include "run_program.h"

namespace {

// What the writer puts in a file when body writes to it.
template <class Body>
std::string chr_output(Body body, int level = 0)
{
    // Each call gets its own directory, so the helper reads back only what body wrote to out.chr.
    temp_dir dir;
    chr_writer chr;
    assign_text_writer(chr.file, dir / "out.chr");
    EXPECT_TRUE(open_text_writer(chr.file));
    // A level above zero stands for lists a caller has already opened; the SPECIAL test passes 1
    // to get the indentation of a nested list without writing the outer one.
    chr.chr_level = level;
    body(chr);
    // The writer is closed before the file is read back, so the comparison sees the complete text.
    close_text_writer(chr.file);
    return read_file(dir / "out.chr");
}

// Writes one fix_word inside an X list, which the real-number test compares as "(X R ...)".
std::string fix_word_text(std::int64_t v)
{
    return chr_output([&](chr_writer& chr) {
        chr_open(chr, "X");
        chr_fix_word(chr, v);
    });
}

std::string scaled_text(std::int64_t v)
{
    return chr_output([&](chr_writer& chr) {
        chr_open(chr, "X");
        chr_scaled(chr, v);
    });
}

// The last argument of chr_string is the length of the list name, 8 for PREAMBLE here; the SPECIAL
// test passes 7 the same way, and the room on the first line depends on it.
std::string preamble_text(const std::string& bytes)
{
    return chr_output([&](chr_writer& chr) {
        chr_open(chr, "PREAMBLE");
        chr_string(chr, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 8);
    });
}

} // namespace

// Each chr_open starts its list on a new line indented three blanks more than its parent, and
// chr_new_line with chr_text continue at the current depth: RASTER at level 1 gets 3 blanks and
// its row at level 2 gets 6. The inner close appends ")" to that row, while the outer close puts
// its ")" on a fresh line at level 1.
TEST(ChrWriter, ListsAreIndentedThreeBlanksPerOpenList)
{
    std::string text = chr_output([](chr_writer& chr) {
        chr_open(chr, "CHARACTER");
        chr_char_code(chr, 'A');
        chr_new_line(chr);
        chr_open(chr, "RASTER");
        chr_decimal(chr, 0);
        chr_decimal(chr, -2);
        chr_new_line(chr);
        chr_text(chr, "'*'");
        chr_close(chr);
        chr_close(chr);
        // Two opens and two closes must bring the level back to where chr_output set it.
        EXPECT_EQ(chr.chr_level, 0);
    });
    EXPECT_EQ(text, "(CHARACTER C A\n"
                    "   (RASTER D 0 D -2\n"
                    "      '*')\n"
                    "   )\n");
}

// Values print as their 32-bit pattern read unsigned: INT32_MIN is 2^31, octal 20000000000, and -1
// is 2^32 - 1, octal 37777777777; 342391 is octal 1234567.
TEST(ChrWriter, OctalIsUnsigned32Bit)
{
    struct Case { std::int32_t v; const char* text; };
    const Case cases[] = {
        {0, "(X O 0)\n"},
        {255, "(X O 377)\n"},
        {342391, "(X O 1234567)\n"},
        {INT32_MIN, "(X O 20000000000)\n"},
        {-1, "(X O 37777777777)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chr_output([&](chr_writer& chr) {
                      chr_open(chr, "X");
                      chr_octal(chr, c.v);
                      chr_close(chr);
                  }),
                  c.text)
            << c.v;
    }
}

// Only 0-9, A-Z and a-z are written as C; the neighbours of those ranges, '@', '[', '`' and '{',
// fall back to octal, as does the blank (32, octal 40).
TEST(ChrWriter, CharacterCodesAsCharactersOnlyForDigitsAndLetters)
{
    struct Case { int code; const char* text; };
    const Case cases[] = {
        {'A', " C A"}, {'z', " C z"}, {'0', " C 0"}, {'9', " C 9"}, {'Z', " C Z"},
        {'a', " C a"}, {32, " O 40"}, {0, " O 0"}, {40, " O 50"}, {'@', " O 100"},
        {'[', " O 133"}, {'`', " O 140"}, {'{', " O 173"}, {255, " O 377"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chr_output([&](chr_writer& chr) { chr_char_code(chr, c.code); }), c.text)
            << c.code;
}

// A value wider than 32 bits, such as 2^32, still prints in full.
TEST(ChrWriter, DecimalsWithSignAndNoPadding)
{
    struct Case { std::int64_t v; const char* text; };
    const Case cases[] = {
        {0, " D 0"}, {31, " D 31"}, {-7, " D -7"},
        {INT32_MIN, " D -2147483648"}, {std::int64_t{1} << 32, " D 4294967296"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chr_output([&](chr_writer& chr) { chr_decimal(chr, c.v); }), c.text) << c.v;
}

// A fix_word has 20 fraction bits and a scaled value 16, so 1 << 20 and 1 << 16 both print as 1.
// Fix_words get up to six decimals and scaled values five, cut to the shortest that rounds back:
// 786434 / 2^20 = 0.7500019 prints 0.750002, 272046 / 2^16 = 4.15109 prints 4.1511, and 1 / 2^16 =
// 0.0000153 prints 0.00002.
TEST(ChrWriter, RealsAreTheShortestDecimalThatReadsBack)
{
    struct Case { bool fix_word; std::int64_t v; const char* text; };
    const Case cases[] = {
        {true, 10 << 20, "10"},
        {true, 1 << 19, "0.5"},
        {true, -(1 << 20), "-1"},
        {true, 0, "0"},
        {true, 786432, "0.75"},
        {true, 786434, "0.750002"},
        {true, 1, "0.000001"},
        {true, INT32_MIN, "-2048"},
        {true, INT32_MAX, "2047.999999"},
        {false, -3 << 14, "-0.75"},
        {false, 1, "0.00002"},
        {false, 268698, "4.1"},
        {false, 65535, "0.99998"},
        {false, 300 << 16, "300"},
        {false, 272046, "4.1511"},
        {false, INT32_MIN, "-32768"},
        {false, std::int64_t{100000} << 16, "100000"},
    };
    for (const Case& c : cases) {
        std::string expected = std::string("(X R ") + c.text + ")\n";
        EXPECT_EQ(c.fix_word ? fix_word_text(c.v) : scaled_text(c.v), expected) << c.v;
    }
}

// Printable bytes go into quoted pieces and the rest into H pieces of two hex digits per byte:
// parentheses become H28 and H29, a quote is doubled, adjacent unprintable bytes share one piece
// ("\0\n" is H000A), and an empty string writes nothing after the name.
TEST(ChrWriter, StringsInQuotedAndHexadecimalPieces)
{
    struct Case { std::string bytes; const char* text; };
    const Case cases[] = {
        {"abc(1)", "(PREAMBLE 'abc' H28 '1' H29)\n"},
        {"It's", "(PREAMBLE 'It''s')\n"},
        {std::string("\0\n", 2), "(PREAMBLE H000A)\n"},
        {"", "(PREAMBLE)\n"},
        {"''", "(PREAMBLE '''''')\n"},
        {"a\x7f" "b\xff", "(PREAMBLE 'a' H7F 'b' HFF)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preamble_text(c.bytes), c.text);
}

// 255 bytes break into pieces of 66, 73, 73 and 43: "(PREAMBLE '" with 66 letters and a quote is
// 78 columns, and each continuation of 3 blanks, a quote, 73 letters and a quote is 78 as well.
TEST(ChrWriter, LongStringsBreakWithinSeventyNineColumns)
{
    std::string bytes;
    for (int i = 0; i < 255; ++i)
        bytes.push_back(static_cast<char>('a' + i % 26));
    std::string text = preamble_text(bytes);
    std::vector<std::string> lines = split_lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "(PREAMBLE '" + bytes.substr(0, 66) + "'");
    EXPECT_EQ(lines[1], "   '" + bytes.substr(66, 73) + "'");
    EXPECT_EQ(lines[2], "   '" + bytes.substr(139, 73) + "'");
    EXPECT_EQ(lines[3], "   '" + bytes.substr(212) + "')");
}

// After "(PREAMBLE '" and 64 x the line is at 75 columns; z and y still fit before the closing
// quote at 78, but a quote takes both of those columns as '' and so ends the piece one byte
// earlier.
TEST(ChrWriter, ADoubledQuoteEndsThePieceOneCharacterEarlier)
{
    std::string x64(64, 'x');
    EXPECT_EQ(preamble_text(x64 + "'yy"), "(PREAMBLE '" + x64 + "'''\n   'yy')\n");
    EXPECT_EQ(preamble_text(x64 + "zyy"), "(PREAMBLE '" + x64 + "zy'\n   'y')\n");
}

// A hex line has no closing quote and runs one column further: "(PREAMBLE H" and 68 digits make 79
// columns, 34 of the 40 bytes, and the other 6 go to the next line.
TEST(ChrWriter, HexadecimalPiecesBreakToo)
{
    std::string bytes(40, '\x01');
    std::string pairs34;
    for (int i = 0; i < 34; ++i)
        pairs34 += "01";
    EXPECT_EQ(preamble_text(bytes), "(PREAMBLE H" + pairs34 + "\n   H010101010101)\n");
}

TEST(ChrWriter, SpecialsInsideNestedListsStartFromTheirIndentation)
{
    // A SPECIAL (7 letters) at level 2: 81 - 6 - 7 = 68 columns of room.
    std::string bytes(80, 'q');
    std::string text = chr_output(
        [&](chr_writer& chr) {
            chr_open(chr, "SPECIAL");
            chr_string(chr, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 7);
        },
        1);
    // Line 1: 3 blanks of indentation are the caller's; "(SPECIAL '" then 64 q and "'".
    std::vector<std::string> lines = split_lines(text);
    ASSERT_EQ(lines.size(), 3u);
    // The 3 blanks before the first line belong to the enclosing list but still count: 3 + 10 + 64
    // + 1 = 78 columns, and the remaining 16 bytes go on a line indented for level 2.
    EXPECT_EQ(lines[0], "(SPECIAL '" + std::string(64, 'q') + "'");
    EXPECT_EQ(lines[0].size() + 3, 78u);
    EXPECT_EQ(lines[1], "      '" + std::string(16, 'q') + "')");
    EXPECT_EQ(lines[2], "   ");  // the enclosing list is still open
}
