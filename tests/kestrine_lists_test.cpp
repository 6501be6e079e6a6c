// Kestrine's outer level and CHARACTER lists: the PK preamble and its derived
// resolutions, specials, the checks of every character against the TFM file and
// against earlier lists of its code, the progress line, and properties out of place.
// Every run ends with exit code 0 and a complete PK file.
#include <gtest/gtest.h>

#include <string>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

// A packet with an empty raster in the short form; dx in whole pixels.
std::string empty_packet(int code, std::int32_t tfm, std::int32_t dx_pixels)
{
    // Short form for a character with no raster: flag 224 and packet length 8 are the bytes the
    // tests expect, and dx is given in whole pixels.
    pk_raw_packet p;
    p.flag = 224;
    p.pl = 8;
    p.code = code;
    p.tfm = tfm;
    p.dx = dx_pixels;
    return pk_packet(p);
}

// The same in the long form; dx and dy scaled.
std::string long_empty_packet(std::int32_t code, std::int32_t tfm, std::int32_t dx,
                              std::int32_t dy = 0)
{
    pk_raw_packet p;
    // A flag whose low three bits are 7 selects PK's long form, with packet length 28 and with dx
    // and dy in scaled units rather than whole pixels.
    p.flag = 224 + 7;
    p.pl = 28;
    p.code = code;
    p.tfm = tfm;
    p.dx = dx;
    p.dy = dy;
    return pk_packet(p);
}

// 'A' at width 0.75 of the 10-point design size: 7.5 pt times 4.1511 pixels per point (300 dpi) is
// 31.133, which rounds to the 31 whole pixels of dx.
const std::string empty_a = empty_packet(65, width_075, 31);

// A message at a line of the file: the line split where the reader stands.
std::string at(const std::string& message, int line, const std::string& taken,
               const std::string& rest)
{
    return message + " (line " + std::to_string(line) + ").\n" + taken + " \n" +
           std::string(taken.size(), ' ') + rest + " \n";
}

// One run of the compiler: what names the case in failure messages, chr is the whole CHR text, and
// pk is the whole expected PK file.
struct list_case {
    const char* what;
    std::string chr;
    std::string terminal;  // after the banner
    std::string pk;
};

// Runs the compiler on c.chr against the given TFM bytes. It requires exit code 0, the banner
// followed by exactly c.terminal, and a PK file equal to c.pk byte for byte.
void check(const list_case& c, const std::string& tfm = example_tfm())
{
    outcome o = run_kestrine(c.chr, tfm);
    EXPECT_EQ(o.run.exit_code, 0) << c.what;
    EXPECT_EQ(o.run.output, banner + c.terminal) << c.what;
    EXPECT_EQ(o.out_file, c.pk) << c.what;
}

// Design size and checksum with neither HPPP nor RESOLUTION, so the resolution falls back to its
// default.
const std::string head_lists = "(DESIGNSIZE R 10)\n(CHECKSUM O 1234567)\n";
// Reported after the progress line for code 65 when the TFM file has that code but the CHR file
// gives it no CHARACTER list.
const std::string a_missing = "Character 65 missing information!\n";

} // namespace

TEST(KestrineLists, ThePreambleAndItsResolutions)
{
    // Longer than the 255 bytes that a preamble comment can hold.
    const std::string comment_300(300, 'c');
    // Each terminal text is what follows the banner; a lone "." ends a progress line that lists no
    // codes.
    const list_case cases[] = {
        {"preamble properties only: written at the end", preamble_lists + "(PREAMBLE 'abc')\n",
         ".\n" + a_missing,
         pk_with("", pk_preamble("abc", design_size_10pt, checksum, hppp_300, hppp_300))},
        {"no HPPP, no RESOLUTION: 100 dots per inch", head_lists + "(CHARACTER C A)\n",
         "Warning: missing resolution assumed to be 100\n'101.\n",
         pk_with(empty_packet(65, width_075, 10), pk_head(hppp_100, hppp_100))},
        {"RESOLUTION alone", head_lists + "(RESOLUTION R 300)\n(CHARACTER C A)\n", "'101.\n",
         pk_with(empty_a)},
        {"ASPECTRATIO without VPPP", preamble_lists + "(ASPECTRATIO R 1.5)\n(CHARACTER C A)\n",
         "Warning: aspect ratio is 1.50000\n'101.\n", pk_with(empty_a, pk_head(hppp_300, 408069))},
        {"VPPP and ASPECTRATIO that agree", preamble_lists + "(VPPP R 6.22665)(ASPECTRATIO R 1.5)\n",
         "Warning: aspect ratio is 1.50000\n.\n" + a_missing, pk_with("", pk_head(hppp_300, 408070))},
        {"the values of the TFM file win",
         "(DESIGNSIZE R 11)\n(CHECKSUM O 1)\n(HPPP R 4.1511)\n(RESOLUTION R 301)\n"
         "(VPPP R 4.1511)(ASPECTRATIO R 1.1)\n(CHARACTER C A)\n",
         "Bad CHR file: wrong design size\n"
         "Bad CHR file: wrong checksum\n"
         "Bad CHR file: resolution inconsistent with hppp\n"
         "Bad CHR file: aspect ratio inconsistent with vppp\n"
         "'101.\n",
         pk_with(empty_a)},
        {"a comment of 300 bytes", "(PREAMBLE '" + comment_300 + "')\n" + preamble_lists,
         "Bad CHR file: preamble comment truncated to 255 characters\n.\n" + a_missing,
         pk_with("", pk_preamble(std::string(255, 'c'), design_size_10pt, checksum, hppp_300,
                                 hppp_300))},
        {"a comment of 600 bytes",
         "(PREAMBLE '" + comment_300 + "'\n '" + comment_300 + "')\n" + preamble_lists,
         at("Sorry, this string was too large for me", 2, "..." + std::string(7, 'c') + "'", ")") +
             "Bad CHR file: preamble comment truncated to 255 characters\n.\n" + a_missing,
         pk_with("", pk_preamble(std::string(255, 'c'), design_size_10pt, checksum, hppp_300,
                                 hppp_300))},
    };
    // Every case runs against the default example_tfm. The cases with no CHARACTER list end in
    // a_missing because that file has character 65.
    for (const list_case& c : cases)
        check(c);
}

// The expected bytes use PK's special opcodes: 240 (xxx1) with a one-byte length, 241 (xxx2) with
// a two-byte length, and 244 (yyy) with a four-byte value. So NUMSPECIAL R -0.5 becomes -0.5 ×
// 65536 = FFFF8000, and D 1 becomes 00010000.
TEST(KestrineLists, SpecialsGoWhereTheyStandInTheSmallestForm)
{
    // 255 is the largest length that fits xxx1's one length byte; 256 needs xxx2.
    const std::string bytes_255(255, 's');
    const std::string bytes_256(256, 's');
    const list_case cases[] = {
        {"xxx1 up to 255 bytes, xxx2 from 256, yyy",
         preamble_lists + "(SPECIAL)\n(SPECIAL '" + bytes_255 + "')\n(CHARACTER C A)\n(SPECIAL '" +
             bytes_256 + "')\n(NUMSPECIAL R -0.5)\n",
         "'101.\n",
         pk_with(std::string("\xF0\x00", 2) + "\xF0\xFF" + bytes_255 + empty_a +
                 std::string("\xF1\x01\x00", 3) + bytes_256 + "\xF4\xFF\xFF\x80" + std::string(1, '\0'))},
        {"the first special ends the preamble",
         preamble_lists + "(NUMSPECIAL D 1)\n(CHECKSUM O 1)\n(CHARACTER C A)\n",
         at("This property name doesn't belong after the preamble", 6, "(CHECKSUM", " O 1)") +
             "'101.\n",
         pk_with(std::string("\xF4\x00\x01\x00\x00", 5) + empty_a)},
    };
    for (const list_case& c : cases)
        check(c);
}

// EXT adds 256 times its value to the code: EXT D 1 on 'A' gives 321 and the progress entry
// '101.1, and EXT D 3 gives 833 and '101.3. A dx of 40.5 and a dy of 1 force the long form,
// written in units of pixel.
TEST(KestrineLists, CharactersAreCheckedAgainstTheTfmFileAndTheirFirstList)
{
    // For B, which the TFM file lacks, PIXWD 20 becomes the width 505205: 20 pixels over 41.511
    // pixels per design size, times 2^20.
    const list_case cases[] = {
        {"widths and escapements that agree", preamble_lists +
             "(CHARACTER C A (CHARWD R 0.75) (PIXWD R 31.13319) (CHARDX D 31) (CHARDY D 0))\n",
         "'101.\n", pk_with(empty_a)},
        {"every check failing",
         preamble_lists + "(CHARACTER C A (CHARWD R 0.5) (PIXWD R 30) (CHARDX R 40.5) (CHARDY D 1))\n",
         "'101 \n"
         "Bad CHR file: wrong char width\n"
         "Bad CHR file: inconsistent pix width\n"
         "Warning: dx differs from TFM width by more than one pixel\n"
         "Warning: non-integer dx\n"
         "Warning: non-zero dy\n"
         ".\n",
         pk_with(long_empty_packet(65, width_075, 40 * pixel + pixel / 2, pixel))},
        {"a second list of a code: the escapements of the first, EXT in the code",
         preamble_lists + "(CHARACTER C A (CHARDX D 31))\n(CHARACTER C A (EXT D 1) (CHARDX D 30)\n"
                          "   (CHARDY D 2))\n",
         "'101 '101.1 \nBad CHR file: inconsistent dx\nBad CHR file: inconsistent dy\n.\n",
         pk_with(empty_a + long_empty_packet(321, width_075, 31 * pixel))},
        {"EXT on the progress line", preamble_lists + "(CHARACTER C A (EXT D 3))\n", "'101.3.\n",
         pk_with(long_empty_packet(3 * 256 + 65, width_075, 31 * pixel))},
        {"a character the TFM file lacks takes its width from PIXWD",
         preamble_lists + "(CHARACTER C A)\n(CHARACTER C B (PIXWD R 20))\n",
         "'101 '102 \nBad TFM file: missing character\n.\n"
         "Missing TFM width values, use TFtoPL/PLtoTF!\n",
         pk_with(empty_a + empty_packet(66, 505205, 20))},
    };
    for (const list_case& c : cases)
        check(c);
}

TEST(KestrineLists, TheProgressLineHoldsEightCodes)
{
    std::map<int, std::int32_t> widths;
    std::string chr = preamble_lists;
    std::string packets;
    // Builds the TFM widths, the CHR lists and the expected packets together, one of each per
    // code.
    for (int code = 'A'; code <= 'I'; ++code) {
        widths[code] = width_075;
        chr += "(CHARACTER C " + std::string(1, static_cast<char>(code)) + ")\n";
        packets += empty_packet(code, width_075, 31);
    }
    check({"nine codes", chr, "'101 '102 '103 '104 '105 '106 '107 '110 \n'111.\n", pk_with(packets)},
          tfm_file(checksum, design_size_10pt, widths));
    check({"codes the CHR file lacks", preamble_lists + "(CHARACTER C E)\n",
           "'105.\nCharacter 65 missing information!\nCharacter 66 missing information!\n"
           "Character 67 missing information!\nCharacter 68 missing information!\n"
           "Character 70 missing information!\nCharacter 71 missing information!\n"
           "Character 72 missing information!\nCharacter 73 missing information!\n",
           pk_with(empty_packet('E', width_075, 31))},
          tfm_file(checksum, design_size_10pt, widths));
}

TEST(KestrineLists, WhenEveryWidthSlotIsTakenAMissingCharacterSharesSlotZero)
{
    // 255 different widths fill the slots 1 to 255.
    std::map<int, std::int32_t> widths;
    for (int code = 0; code < 255; ++code)
        widths[code] = (code + 1) * 4096;
    // Code 255 is absent from the TFM file and gets its width from CHARWD; code 0 takes its width
    // from the TFM file.
    std::string chr = preamble_lists + "(CHARACTER D 255 (CHARWD R 0.5))\n(CHARACTER D 0)\n";
    outcome o = run_kestrine(chr, tfm_file(checksum, design_size_10pt, widths));
    EXPECT_EQ(o.run.exit_code, 0);
    // '377 is code 255 in octal, reported before the missing-character message; '000 is code 0.
    EXPECT_TRUE(o.run.output.starts_with(banner + "'377 \nBad TFM file: missing character\n'000.\n"))
        << o.run.output;
    EXPECT_TRUE(o.run.output.ends_with("Missing TFM width values, use TFtoPL/PLtoTF!\n"));
    // Code 255 is written with 524288 = 0.5 × 2^20 and dx 21, that is 0.5 × 10 × 4.1511 = 20.76
    // rounded. Code 0's width 4096 is 1/256 of the design size, about 0.16 pixels, so its dx
    // rounds to 0.
    EXPECT_EQ(o.out_file, pk_with(empty_packet(255, 524288, 21) + empty_packet(0, 4096, 0)));
}

// Each misplaced property is reported with the line split after its name and is then skipped; the
// run still writes the characters around it.
TEST(KestrineLists, PropertiesOutOfPlaceAreSkipped)
{
    // The RASTER case expects the packet of a single black pixel, the only packet here with raster
    // bytes. In the extra ")" case the message shows nothing taken on its line.
    const list_case cases[] = {
        {"a character property at the outer level", preamble_lists + "(CHARWD R 1)\n",
         at("This property name doesn't belong on the outer level", 5, "(CHARWD", " R 1)") +
             ".\n" + a_missing,
         pk_with("")},
        {"SKIP at the outer level", preamble_lists + "(SKIP D 1)\n",
         at("This property name doesn't belong on the outer level", 5, "(SKIP", " D 1)") + ".\n" +
             a_missing,
         pk_with("")},
        {"an outer property in a CHARACTER list", preamble_lists + "(CHARACTER C A (PREAMBLE 'x'))\n",
         "'101 \n" +
             at("This property name doesn't belong in a CHARACTER list", 5,
                "(CHARACTER C A (PREAMBLE", " 'x'))") +
             ".\n",
         pk_with(empty_a)},
        {"SKIP in a CHARACTER list", preamble_lists + "(CHARACTER C A (SKIP D 1))\n",
         "'101 \n" +
             at("This property name doesn't belong in a CHARACTER list", 5, "(CHARACTER C A (SKIP",
                " D 1))") +
             ".\n",
         pk_with(empty_a)},
        {"a character property among raster rows",
         preamble_lists + "(CHARACTER C A (RASTER D 0 D 1 (CHARWD R 1) '*'))\n",
         "'101 \n" +
             at("This property name doesn't belong in a RASTER list", 5,
                "(CHARACTER C A (RASTER D 0 D 1 (CHARWD", " R 1) '*'))") +
             ".\n",
         pk_with(std::string("\xD8\x09\x41\x0C\x00\x00\x1F\x01\x01\x00\x00\x10", 12))},
        {"an unknown name; an editing command on an empty raster",
         preamble_lists + "(FONTNAME x)\n(CHARACTER C A (SHIFT D 1 D 1) (COMMENT (nested) x))\n",
         at("Sorry, I don't know that property name", 5, "(FONTNAME", " x)") + "'101.\n",
         pk_with(empty_a)},
        {"an extra right parenthesis and junk outside the lists",
         preamble_lists + ")\njunk (CHARACTER C A)\n",
         at("Extra right parenthesis", 5, "", ")") +
             at("There's junk here that is not in parentheses", 6, "j", "unk (CHARACTER C A)") +
             "'101.\n",
         pk_with(empty_a)},
        {"junk after a value", preamble_lists + "(CHARACTER C A (CHARWD R 0.75 x))\n",
         "'101 \n" +
             at("Junk after property value will be ignored", 5, "(CHARACTER C A (CHARWD R 0.75 x",
                "))") +
             ".\n",
         pk_with(empty_a)},
    };
    for (const list_case& c : cases)
        check(c);
}
