// The sample font halvern10 that the repository carries: the generator makes it again
// byte for byte, it is exactly what the test builder makes from the same glyphs, and
// pktype and tftopl accept it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "pk_builder.h"
#include "run_program.h"
#include "tex_tools.h"

namespace {

const std::string sample_dir = std::string(FONT_TOOLS_SOURCE_DIR) + "/sample";
const std::string generator = FONT_TOOLS_SAMPLE_GENERATOR;  // not a tool: not in bin/

}  // namespace

TEST(SampleFont, GeneratorMakesTheCommittedBytes)
{
    temp_dir dir;
    run_result r = run_executable(generator, {dir.path}, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(r.output, "Wrote " + (dir / "halvern10.pk") + " (224 bytes)\n" +
                            "Wrote " + (dir / "halvern10.tfm") + " (344 bytes)\n");
    EXPECT_EQ(read_file(dir / "halvern10.pk"), read_file(sample_dir + "/halvern10.pk"));
    EXPECT_EQ(read_file(dir / "halvern10.tfm"), read_file(sample_dir + "/halvern10.tfm"));
}

TEST(SampleFont, GeneratorReportsItsUsage)
{
    temp_dir dir;
    run_result r = run_executable(generator, {}, dir.path);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.errors, "usage: make_sample_font DIR\n");
    r = run_executable(generator, {dir / "no/such/dir"}, dir.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.errors, "make_sample_font: cannot write " + (dir / "no/such/dir/halvern10.pk") + "\n");
}

// Read back independently and written again by the builder with the dyn_f each packet
// chose, the font comes out the same: flag bytes, packet forms and lengths, metrics,
// pixels, and the TFM layout. (The bytes themselves differ where a first row that is
// repeated begins black: the builder puts the repeat count before the first run,
// Kestrine's packing after it, and both read back the same.)
TEST(SampleFont, IsWhatTheBuilderMakesFromItsGlyphs)
{
    std::string pk = read_file(sample_dir + "/halvern10.pk");
    pk_decoded_font font = pk_decode(pk);
    EXPECT_EQ(font.design_size, 10 << 20);
    EXPECT_EQ(font.hppp, 272046);  // 300 dpi: 300 / 72.27 pixels per point, scaled
    EXPECT_EQ(font.vppp, 272046);
    std::vector<pk_glyph> glyphs;
    std::map<int, std::int32_t> widths;
    std::string codes;
    std::string rebuilt = pk_preamble(font.comment, font.design_size, font.checksum, font.hppp,
                                      font.vppp);
    for (const pk_decoded_char& c : font.chars) {
        glyphs.push_back(glyph_of(c));
        rebuilt += pk_character(glyphs.back(), pk_packet_form::smallest, {c.flag / 16, true});
        widths[c.code] = c.tfm;
        codes.push_back(static_cast<char>(c.code));
        // The escapement is the TFM width in whole pixels.
        EXPECT_EQ(c.dx % 65536, 0);
        EXPECT_LE(std::abs(c.dx - c.tfm * 10.0 * font.hppp / 1048576.0), 32768.0) << c.code;
        EXPECT_LT(c.flag / 16, 14) << "run counts, not a bit map: " << c.code;
    }
    EXPECT_EQ(codes, "-.HLOTo");
    rebuilt += pk_postamble(rebuilt.size());
    EXPECT_EQ(rebuilt.size(), pk.size());
    pk_decoded_font again = pk_decode(rebuilt);
    ASSERT_EQ(again.chars.size(), font.chars.size());
    for (std::size_t i = 0; i < font.chars.size(); ++i) {
        const pk_decoded_char& a = font.chars[i];
        const pk_decoded_char& b = again.chars[i];
        EXPECT_EQ(std::tie(a.flag, a.code, a.tfm, a.dx, a.dy, a.w, a.h, a.hoff, a.voff, a.rows),
                  std::tie(b.flag, b.code, b.tfm, b.dx, b.dy, b.w, b.h, b.hoff, b.voff, b.rows))
            << "character " << a.code;
    }
    EXPECT_EQ(tfm_file(font.checksum, font.design_size, widths),
              read_file(sample_dir + "/halvern10.tfm"));
}

TEST(SampleFontWithTexTools, PktypeAndTftoplAccept)
{
    if (tex_tool("pktype").empty() || tex_tool("tftopl").empty())
        GTEST_SKIP() << "pktype or tftopl is not installed";
    run_result r = run_tex_tool("pktype", {"halvern10.pk"}, sample_dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_NE(r.output.find("224 bytes read from packed file."), std::string::npos) << r.output;
    r = run_tex_tool("tftopl", {"halvern10.tfm"}, sample_dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_NE(r.output.find("(CHARACTER C H\n   (CHARWD R 0.75)\n   )"), std::string::npos)
        << r.output;
}

// The sample is packed as Kestrine packs, so CHR text made by Lumbrel compiles back
// into the very same bytes.
TEST(SampleFont, GoesThroughLumbrelAndKestrineUnchanged)
{
    temp_dir dir;
    write_file(dir / "halvern10.pk", read_file(sample_dir + "/halvern10.pk"));
    write_file(dir / "halvern10.tfm", read_file(sample_dir + "/halvern10.tfm"));
    run_result r = run_program("lumbrel", {"halvern10.pk"}, dir.path, "", {"TFMFONTS=."});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = run_program("kestrine", {"halvern10.chr", "back.pk"}, dir.path, "", {"TFMFONTS=."});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(dir / "back.pk"), read_file(sample_dir + "/halvern10.pk"));
}
