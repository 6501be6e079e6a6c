// Kestrine on a CHR file written by hand with every property of the outer level and of
// a CHARACTER list, rows as text and as hexadecimal digits, RULE, INVERT, XRASTER, and
// numbers in every form: the exact PK bytes, checked by hand against the format.
#include <gtest/gtest.h>

#include <string>

#include "kestrine_fixture.h"
#include "tex_tools.h"

using namespace kestrine_test;

namespace {

const std::string hand_written_chr =
    "(COMMENT A font written by hand: every property of the outer level and\n"
    "   of a CHARACTER list, both kinds of rows, and numbers in every form)\n"
    "(PREAMBLE 'Hand' H2D 'made')\n"
    "(DESIGNSIZE D 10)\n"
    "(CHECKSUM H 5397F)\n"
    "(HPPP R 4.1511)\n"
    "(RESOLUTION R 300)\n"
    "(vppp r 8.3022)\n"
    "(ASPECTRATIO R 2.0)\n"
    "(SPECIAL 'first' H20 'special')\n"
    "(NUMSPECIAL R - 1.5)\n"
    "(character c a\n"
    "   (COMMENT rows as text and as hexadecimal digits)\n"
    "   (CHARWD R 0.5)\n"
    "   (PIXWD R 20.7555)\n"
    "   (CHARDX D 2\n"
    "      1)\n"
    "   (CHARDY R 0)\n"
    "   (RASTER D 0 D 3\n"
    "      '* *'\n"
    "      H40\n"
    "      (SKIP D 1)\n"
    "      '***')\n"
    "   (XRASTER D 1 D 3 '*')\n"
    "   (RULE D 3 D 1 D 1 D 2)\n"
    "   (INVERT D 0 D 1 D 1 D 1)\n"
    "   (COPY D 0 D 0)\n"
    "   (XCOPY D 5 D 5)\n"
    "   )\n"
    "(CHARACTER O 101\n"
    "   (EXT D +-1)\n"
    "   (CHARWD R .75)\n"
    "   (RULE D -1 D 3 D 10 D 4)\n"
    "   (INVERT D 1 D 2 D 2 D 2)\n"
    "   )\n";

// The PK file, byte by byte.
const std::string hand_written_pk = std::string(
    // pre, id, the comment "Hand-made", design size 10 pt, checksum,
    // hppp 4.1511 (272046), vppp 8.3022 (544093)
    "\xF7\x59\x09" "Hand-made" "\x00\xA0\x00\x00" "\x00\x05\x39\x7F"
    "\x00\x04\x26\xAE" "\x00\x08\x4D\x5D"
    // xxx1 of 13 bytes
    "\xF0\x0D" "first special"
    // yyy -1.5
    "\xF4\xFF\xFE\x80\x00"
    // 'a': the rows ***. .*.. *..* **** cost 7 nybbles packed (4 bytes) and 2 as a
    // bit map: flag 224, short form, pl 10, width 0.5, dx 21, 4 by 4, hoff 0, voff 2
    "\xE0\x0A\x61" "\x08\x00\x00" "\x15\x04\x04\x00\x02" "\xE4\x9F"
    // 'A' with EXT -1, code -191: a 10 by 4 rule with a hole of 2 by 2 in its middle
    // rows; run counts 12, -1 (the middle row once more), 2, 16, cheapest with dyn_f
    // 12 (5 nybbles C F 2 D3), black first: flag 12 * 16 + 8 + 7 (long form), pl 31
    "\xCF\x00\x00\x00\x1F" "\xFF\xFF\xFF\x41" "\x00\x0C\x00\x00" "\x00\x1F\x00\x00"
    "\x00\x00\x00\x00" "\x00\x00\x00\x0A" "\x00\x00\x00\x04" "\x00\x00\x00\x01"
    "\x00\x00\x00\x02" "\xCF\x2D\x30"
    // post, no-ops up to a multiple of 4
    "\xF5\xF6\xF6", 104);

} // namespace

TEST(KestrineCompile, AHandWrittenFontGivesExactlyThePkBytes)
{
    outcome o = run_kestrine(hand_written_chr, tfm_file(0x5397F, design_size_10pt,
                                                        {{65, width_075}, {97, 524288}}));
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner +
                                "Warning: aspect ratio is 2.00000\n"
                                "'141 '101.-1.\n");
    EXPECT_EQ(o.out_file, hand_written_pk);
}

TEST(KestrineCompile, PktypeReadsTheHandWrittenFont)
{
    if (tex_tool("pktype").empty())
        GTEST_SKIP() << "pktype is not installed";
    temp_dir dir;
    write_file(dir / "hand.pk", hand_written_pk);
    run_result r = run_tex_tool("pktype", {"hand.pk"}, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("  ***. \n  .*.. \n  *..* \n  **** \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  12[1](2)16 \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("104 bytes read from packed file."), std::string::npos) << r.output;
}
