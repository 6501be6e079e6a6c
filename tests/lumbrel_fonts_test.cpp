// Lumbrel on real fonts made with METAFONT and gftopk: every character's CHR rasters
// hold exactly the pixels of its PK packet, its CHARWD is the TFM width and its CHARDX
// the PK escapement. The CHR text is read back by a small reader of its own here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumbrel_fixture.h"
#include "record_file.h"
#include "tfm.h"

namespace {

// One CHARACTER list of the CHR text, as far as these tests need it.
struct chr_character {
    // Stays -1 until byte() reads the code; check_font compares it with the low byte of the PK
    // code.
    int code = -1;
    // Set only by an EXT list, so it stays 0 for codes below 256; check_font expects the PK code
    // shifted right by 8.
    std::int64_t extension = 0;
    // real(1 << 20) turns the R value into fix_word units, e.g. R 0.75 becomes 786432, so it
    // compares directly with TFM width words.
    std::int64_t charwd = 0;  // fix_word
    // Scaled by 65536: D 31 becomes 2031616, the unit of the PK dx.
    std::int64_t chardx = 0;  // scaled
    struct raster {
        // The two D values after RASTER; paint uses x as a column offset from the reference point
        // and y as the height of the first row, counting rows downward from it.
        std::int64_t x = 0, y = 0;
        std::vector<std::string> rows;  // '*' black, ' ' white; "" for a white row
    };
    std::vector<raster> rasters;
};

// Reads the CHR forms that Lumbrel writes: lists, C/D/O/R values, quoted and H rows.
struct chr_reader {
    // A reference, not a copy: the reader must not outlive the string. In check_font it reads
    // o.out_file, which lives through the whole loop.
    const std::string& text;
    // Byte offset of the next unread character; every reading method advances it, and the error
    // messages report it.
    std::size_t pos = 0;

    void skip_blanks()
    {
        // Only spaces and line ends count as blanks; any other character starts a word or a name.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n'))
            ++pos;
    }
    // Looks at the next character after blanks without consuming it, so callers can test first and
    // consume later.
    bool at(char c)
    {
        skip_blanks();
        return pos < text.size() && text[pos] == c;
    }
    // Consumes c or throws runtime_error, which makes the calling test fail.
    void expect(char c)
    {
        if (!at(c))
            throw std::runtime_error(std::string("expected ") + c + " at byte " + std::to_string(pos));
        ++pos;
    }
    // Reads a run of capital letters and returns "" when there is none; after "(" of "(CHARWD R
    // 0.75)" it gives "CHARWD".
    std::string name()
    {
        skip_blanks();
        std::size_t start = pos;
        while (pos < text.size() && std::isupper(static_cast<unsigned char>(text[pos])))
            ++pos;
        return text.substr(start, pos - start);
    }
    // Stops at a space, a line end or ")", so "D 31)" gives "D" and then "31", and leaves pos on
    // the ")".
    std::string word()
    {
        skip_blanks();
        std::size_t start = pos;
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\n' && text[pos] != ')')
            ++pos;
        return text.substr(start, pos - start);
    }
    // "D 2" gives 2; a form other than D throws here, and a value that is not a number makes stoll
    // throw.
    std::int64_t integer()  // D n
    {
        if (word() != "D")
            throw std::runtime_error("expected D at byte " + std::to_string(pos));
        return std::stoll(word());
    }
    // Rounds to the nearest unit: "R 0.75" with unity 1 << 20 gives llround(786432.0) = 786432.
    std::int64_t real(std::int64_t unity)  // R r
    {
        if (word() != "R")
            throw std::runtime_error("expected R at byte " + std::to_string(pos));
        return std::llround(std::stod(word()) * static_cast<double>(unity));
    }
    // A code in the C form (the first character of the value), the O form (octal) or, for any
    // other form letter, decimal: "C A" and "O 101" both give 65.
    int byte()
    {
        std::string form = word();
        std::string value = word();
        if (form == "C")
            return static_cast<unsigned char>(value[0]);
        if (form == "O")
            return static_cast<int>(std::stol(value, nullptr, 8));
        return static_cast<int>(std::stol(value));
    }
    // Expects the opening "(" to be consumed already, hence depth 1. Quotes toggle so that
    // parentheses inside quoted rows do not count; unlike lists_balanced, a line end does not
    // reset the quote.
    void skip_list_rest()  // up to and including the ")" that closes the list
    {
        int depth = 1;
        bool quoted = false;
        for (; pos < text.size() && depth > 0; ++pos) {
            char c = text[pos];
            if (c == '\'')
                quoted = !quoted;
            else if (!quoted && c == '(')
                ++depth;
            else if (!quoted && c == ')')
                --depth;
        }
    }
    // A quoted row is returned as written, so "' *'" gives " *". Rows may be shorter than the
    // raster, because paint only looks at '*'.
    std::string row()
    {
        skip_blanks();
        if (text[pos] == '\'') {
            std::size_t end = text.find('\'', pos + 1);
            std::string r = text.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            return r;
        }
        // In the H form, each hex digit gives four pixels, highest bit first: "HA" gives "* * ".
        if (text[pos] != 'H')
            throw std::runtime_error("expected a row at byte " + std::to_string(pos));
        ++pos;
        std::string r;
        while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
            int digit = std::stoi(std::string(1, text[pos++]), nullptr, 16);
            for (int bit = 3; bit >= 0; --bit)
                r.push_back(digit >> bit & 1 ? '*' : ' ');
        }
        return r;
    }
    // Called after the name RASTER. It reads x and y, then rows and (SKIP n) lists up to the ")"
    // that closes RASTER, which the ++pos below consumes.
    chr_character::raster raster_list()
    {
        chr_character::raster r;
        r.x = integer();
        r.y = integer();
        while (!at(')')) {
            if (at('(')) {
                ++pos;
                if (name() != "SKIP")
                    throw std::runtime_error("unexpected list in a raster");
                // SKIP n adds n empty rows, so the rows after it keep their distance below y.
                r.rows.insert(r.rows.end(), static_cast<std::size_t>(integer()), "");
                expect(')');
            } else {
                r.rows.push_back(row());
            }
        }
        ++pos;
        return r;
    }
    // Called after the name CHARACTER. It reads the code, then property lists until the closing
    // ")". Properties not named here are skipped whole.
    chr_character character()
    {
        chr_character ch;
        ch.code = byte();
        while (!at(')')) {
            expect('(');
            std::string property = name();
            if (property == "EXT") {
                ch.extension = integer();
                expect(')');
            } else if (property == "CHARWD") {
                ch.charwd = real(1 << 20);
                expect(')');
            } else if (property == "CHARDX") {
                // CHARDX comes as D whole pixels or as R: D 31 gives 31 * 65536 = 2031616, and R
                // 31.5 gives 2064384.
                skip_blanks();
                ch.chardx = text[pos] == 'D' ? integer() * 65536 : real(65536);
                expect(')');
            } else if (property == "RASTER") {
                // raster_list consumes its own closing ")", so there is no expect here.
                ch.rasters.push_back(raster_list());
            } else {
                // Any other property list, skipped to its closing parenthesis.
                skip_list_rest();
            }
        }
        ++pos;
        return ch;
    }
    // The CHARACTER lists of the outer level, in order.
    std::vector<chr_character> characters()
    {
        std::vector<chr_character> result;
        // Lists of the outer level; those other than CHARACTER, such as PREAMBLE or COMMENT, are
        // skipped.
        while (at('(')) {
            ++pos;
            if (name() == "CHARACTER")
                result.push_back(character());
            else
                skip_list_rest();
        }
        // Anything left after the last list makes the reader throw, so trailing junk in the CHR
        // text fails the test.
        skip_blanks();
        if (pos != text.size())
            throw std::runtime_error("text after the last list at byte " + std::to_string(pos));
        return result;
    }
};

// The CHR rasters painted into the PK character's rectangle; false (with a message)
// when a black pixel lies outside it.
bool paint(const chr_character& ch, const pk_decoded_char& pk, std::vector<std::string>& rows,
           std::string& message)
{
    // A grid of pk.h rows of pk.w blanks, the shape of the PK rows; only the black CHR pixels are
    // set in it.
    rows.assign(static_cast<std::size_t>(pk.h), std::string(static_cast<std::size_t>(pk.w), ' '));
    for (const chr_character::raster& r : ch.rasters) {
        for (std::size_t k = 0; k < r.rows.size(); ++k) {
            for (std::size_t i = 0; i < r.rows[k].size(); ++i) {
                if (r.rows[k][i] != '*')
                    continue;
                // Traced with example_glyph (hoff 0, voff 1, RASTER D 0 D 2): row k 0, i 0 gives
                // column 0 and row 1 + 1 - (2 - 0) = 0; row k 1, i 1 gives column 1 and row 1.
                // These match "* *" and " * ".
                std::int64_t column = r.x + static_cast<std::int64_t>(i) + pk.hoff;
                std::int64_t row = pk.voff + 1 - (r.y - static_cast<std::int64_t>(k));
                // A black pixel off the PK rectangle fails at once, since the grid has no cell for
                // it.
                if (column < 0 || column >= pk.w || row < 0 || row >= pk.h) {
                    message = "black pixel outside the raster at column " + std::to_string(column) +
                              ", row " + std::to_string(row);
                    return false;
                }
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = '*';
            }
        }
    }
    // White CHR pixels are not checked here; the whole-row comparison in check_font catches any
    // black pixel the CHR text lacks.
    return true;
}

// Reads the TFM file through the word-file helpers; it throws when the file cannot be opened or
// its words do not read as a TFM file.
tfm_values read_tfm(const std::string& path)
{
    tfm_values tfm;
    word_file f;
    assign_file(f, path);
    if (!open_read(f) || !read_tfm_words(f, tfm))
        throw std::runtime_error("cannot read " + path);
    close_file(f);
    return tfm;
}

// Runs lumbrel on copies of the font and its TFM file, writing out.chr. The run must end with code
// 0 and no "Bad" or "bad" in its output. The CHR text is then checked, character by character,
// against an independent decoding of the PK file.
void check_font(const std::string& font, const std::string& tfm_name)
{
    std::string dir = test_fonts_dir();
    std::string pk = read_file(dir + "/" + font);
    lumbrel_test::outcome o = lumbrel_test::run_lumbrel_with(
        {{font, pk}, {tfm_name, read_file(dir + "/" + tfm_name)}}, {font, "out.chr"}, "", "out.chr");
    ASSERT_EQ(o.run.exit_code, 0) << font << "\n" << o.run.output;
    EXPECT_EQ(o.run.output.find("Bad"), std::string::npos) << o.run.output;
    EXPECT_EQ(o.run.output.find("bad"), std::string::npos) << o.run.output;

    // Decoded by pk_decode, apart from Lumbrel, so the comparison does not rest on Lumbrel's own
    // reading of the PK file.
    pk_decoded_font decoded = pk_decode(pk);
    tfm_values tfm = read_tfm(dir + "/" + tfm_name);
    chr_reader reader{o.out_file};
    std::vector<chr_character> chars = reader.characters();
    // Characters are paired by position, so the CHR lists must come in the order of the PK
    // packets.
    ASSERT_EQ(chars.size(), decoded.chars.size()) << font;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const chr_character& ch = chars[k];
        const pk_decoded_char& p = decoded.chars[k];
        SCOPED_TRACE(font + ", character " + std::to_string(p.code));
        // The code is split into a low byte and an EXT value: code 300 gives 44 and EXT 1.
        EXPECT_EQ(ch.code, p.code & 255);
        EXPECT_EQ(ch.extension, p.code >> 8);
        // The width reached through the TFM width index of the low byte; the next line requires
        // the same value as the PK packet's TFM width.
        EXPECT_EQ(ch.charwd, tfm.tfm_width[tfm.width_index[p.code & 255]]);
        EXPECT_EQ(ch.charwd, p.tfm);
        EXPECT_EQ(ch.chardx, p.dx);
        std::vector<std::string> rows;
        std::string message;
        // ASSERT inside a helper returns from check_font, so the first stray pixel ends this
        // font's check.
        ASSERT_TRUE(paint(ch, p, rows, message)) << message;
        // Each painted row is compared whole, which also fails when the CHR text lacks a black
        // pixel of the PK row.
        for (std::size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(rows[r], p.rows[r]) << "row " << r;
    }
}

} // namespace

class LumbrelFonts : public testing::TestWithParam<const char*> {};

TEST_P(LumbrelFonts, ChrRastersHoldExactlyThePixelsOfThePkFile)
{
    // An empty directory means no test fonts were made, so the test is skipped rather than failed.
    if (test_fonts_dir().empty())
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    std::string font = GetParam();
    // The TFM name is the part before the first dot: "cmr10.300pk" gives "cmr10.tfm".
    check_font(font, font.substr(0, font.find('.')) + ".tfm");
}

INSTANTIATE_TEST_SUITE_P(RealFonts, LumbrelFonts,
                         testing::Values("cmr10.300pk", "cmr10.600pk", "cmbx12.300pk",
                                         "cmbx12.600pk", "cmex10.300pk", "cmex10.600pk",
                                         "cmr10.6000pk"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return test_name_of(info.param);
                         });

TEST(LumbrelFonts, TheLargestFontFitsTheWindow)
{
    // cmr10 at 24000 dpi: its largest packet, about 27000 bytes, still fits.
    std::string dir = test_fonts_dir();
    // The directory can exist without this resolution, so the file itself is checked.
    if (dir.empty() || !file_exists(dir + "/cmr10.24000pk"))
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    lumbrel_test::outcome o = lumbrel_test::run_lumbrel_with(
        {{"cmr10.24000pk", read_file(dir + "/cmr10.24000pk")},
         {"cmr10.tfm", read_file(dir + "/cmr10.tfm")}},
        {"cmr10.24000pk", "out.chr"}, "", "out.chr");
    EXPECT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.run.output.find("Bad"), std::string::npos) << o.run.output;
    // "bigger" is the word of too_big_line, the message that the PK file is too big to handle.
    EXPECT_EQ(o.run.output.find("bigger"), std::string::npos) << o.run.output;
    EXPECT_TRUE(lumbrel_test::lists_balanced(o.out_file));
}

TEST(LumbrelFonts, ATruncatedFontGivesAChrFileThatSaysSo)
{
    // cmr10 cut off in the middle: the characters before the cut are written, every
    // list is closed, and the closing comment says that the PK file was bad, so that
    // nobody takes the CHR file for the whole font.
    std::string dir = test_fonts_dir();
    if (dir.empty())
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    const std::string pk = read_file(dir + "/cmr10.600pk");
    // Only the first half of the bytes is kept, so the file ends partway and has no postamble.
    lumbrel_test::outcome o = lumbrel_test::run_lumbrel_with(
        {{"cmr10.pk", pk.substr(0, pk.size() / 2)}, {"cmr10.tfm", read_file(dir + "/cmr10.tfm")}},
        {"cmr10.pk"}, "", "cmr10.chr");
    // Exit code 4 is what this bad PK file gives, together with bad_pk_lines at the end of the
    // terminal output.
    EXPECT_EQ(o.run.exit_code, 4);
    EXPECT_TRUE(o.run.output.ends_with(lumbrel_test::bad_pk_lines)) << o.run.output;
    EXPECT_TRUE(lumbrel_test::lists_balanced(o.out_file));
    // The bad-PK comment comes after the last closing parenthesis, so it is the last line of the
    // CHR file.
    EXPECT_TRUE(o.out_file.ends_with(")\n" + lumbrel_test::bad_pk_comment)) << o.out_file;
    EXPECT_NE(o.out_file.find("(CHARACTER "), std::string::npos);
}
