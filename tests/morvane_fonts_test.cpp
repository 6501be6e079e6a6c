// The round trip on real fonts made by METAFONT and gftopk: PK -> Tessaro -> PXL ->
// Morvane -> PK, with and without Tessaro's "-s". Every character comes back with its
// code, size, offsets and pixels, the TFM file's width and checksum and design size,
// dx the TFM width in whole pixels, the specials of the TFM header, and the packets
// a PXL packer must write; pktype reads the result.
#include "morvane_fixture.h"
#include "tex_tools.h"

using namespace morvane_test;

namespace {

// An empty directory means the TeX tools are absent, and each test then skips.
std::string fonts_dir() { return test_fonts_dir(); }

std::vector<std::string> small_fonts()
{
    // Each name is the font name, a dot, then the resolution and "pk"; the test takes the part
    // before the first dot as the font name and looks for a TFM file of that name.
    return {"cmr10.300pk", "cmr10.600pk", "cmbx12.300pk", "cmbx12.600pk", "cmex10.300pk", "cmex10.600pk"};
}

// Reads a big-endian 32-bit word at byte offset at; bytes 00 00 01 02 give 258. bytes.at throws
// std::out_of_range if fewer than four bytes remain.
std::uint32_t be_word(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i)
        w = w * 256 + static_cast<unsigned char>(bytes.at(at + i));
    return w;
}

// What the TFM file says, read here on its own.
struct tfm_facts {
    std::int32_t checksum = 0;
    std::int32_t design_size = 0;
    std::map<int, std::int32_t> widths;
    std::string specials;  // the PK specials its header makes
};

// Word 0 holds lh in its low half, and word 1 holds bc and ec. The header starts after these six
// words at byte 24, char_info follows its lh words, and the widths follow one char_info word per
// code from bc to ec. A char_info whose top byte (the width index) is 0 marks an absent code,
// which gets no width entry.
tfm_facts read_tfm_facts(const std::string& tfm)
{
    tfm_facts f;
    const int lh = static_cast<int>(be_word(tfm, 0) & 0xFFFF);
    const int bc = static_cast<int>(be_word(tfm, 4) >> 16);
    const int ec = static_cast<int>(be_word(tfm, 4) & 0xFFFF);
    const std::size_t header = 24;
    const std::size_t char_info = header + 4 * static_cast<std::size_t>(lh);
    const std::size_t widths = char_info + 4 * static_cast<std::size_t>(ec - bc + 1);
    f.checksum = static_cast<std::int32_t>(be_word(tfm, header));
    f.design_size = static_cast<std::int32_t>(be_word(tfm, header + 4));
    for (int c = bc; c <= ec; ++c) {
        const unsigned index = be_word(tfm, char_info + 4 * static_cast<std::size_t>(c - bc)) >> 24;
        if (index != 0)
            f.widths[c] = static_cast<std::int32_t>(be_word(tfm, widths + 4 * index));
    }
    // Header words 2 onward: a length-prefixed coding scheme at byte 0, a length-prefixed family
    // at byte 40, and the face byte at 63. Each special is added only when lh reaches the word
    // that holds it and the length is in range.
    const std::string h = tfm.substr(header + 8, 64);
    const int scheme = static_cast<unsigned char>(h[0]);
    const int family = static_cast<unsigned char>(h[40]);
    if (lh >= 12 && scheme > 0 && scheme < 40)
        f.specials += pk_special("codingscheme " + h.substr(1, static_cast<std::size_t>(scheme)));
    if (lh >= 17 && family > 0 && family < 20)
        f.specials += pk_special("identifier " + h.substr(41, static_cast<std::size_t>(family)));
    if (lh >= 18)
        f.specials += pk_special("fontfacebyte") + pk_numspecial(static_cast<unsigned char>(h[63]) << 16);
    return f;
}

} // namespace

TEST(MorvaneFonts, RoundTripThroughTessaro)
{
    const std::string dir = fonts_dir();
    if (dir.empty())
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    const bool have_pktype = !tex_tool("pktype").empty();
    for (const std::string& file : small_fonts()) {
        const std::string name = file.substr(0, file.find('.'));
        const std::string original = read_file(dir + "/" + file);
        const std::string tfm = read_file(dir + "/" + name + ".tfm");
        const pk_decoded_font font = pk_decode(original);
        const tfm_facts facts = read_tfm_facts(tfm);
        // hppp is pixels per point times 65536, so hppp·72.27/65536 is the resolution and times 5
        // the magnification: 300 dpi gives 1500. hppp is then rebuilt from the rounded
        // magnification (about 272046 at 1500), since the expected preamble must match a PK made
        // from the PXL magnification.
        const std::int32_t magnification = static_cast<std::int32_t>(std::llround(font.hppp * 72.27 * 5 / 65536));
        const std::int32_t hppp = static_cast<std::int32_t>(std::llround(magnification * 65536 / 72.27 / 5));

        // The expected PK file, character by character in code order.
        std::map<int, pk_glyph> glyphs;
        // The map puts the glyphs in code order, and codes keeps that order for the expected log
        // lines.
        for (const pk_decoded_char& c : font.chars)
            glyphs[c.code] = glyph_of(c);
        std::string expected = pk_preamble(pk_comment, facts.design_size, facts.checksum, hppp, hppp);
        std::vector<int> codes;
        for (auto& [code, g] : glyphs) {
            // The PK's own widths must agree with the TFM file before they go into the expected
            // packets.
            ASSERT_EQ(g.tfm, facts.widths.at(code)) << file << " " << code;
            expected += expected_packet(g, dx_pixels(g.tfm, magnification, facts.design_size));
            codes.push_back(code);
        }
        expected += ending(expected.size(), facts.specials);

        // Each font runs twice, plain and with -s, each in a fresh directory, so one run's PXL or
        // PK never feeds the other.
        for (bool small : {false, true}) {
            const std::string what = file + (small ? " with -s" : "");
            temp_dir work;
            write_file(work / file, original);
            write_file(work / (name + ".tfm"), tfm);
            std::vector<std::string> args{file};
            if (small)
                args.insert(args.begin(), "-s");
            run_result t = run_program("tessaro", args, work.path);
            ASSERT_EQ(t.exit_code, 0) << what << "\n" << t.output;
            // The PXL length in 4-byte words is part of the expected log.
            const std::size_t pxl_words = read_file(work / (name + ".pxl")).size() / 4;

            // TFMFONTS=. makes Morvane find the TFM file copied into the work directory.
            run_result m = run_program("morvane", {name + ".pxl"}, work.path, "", {"TFMFONTS=.", "TEXMFCNF"});
            ASSERT_EQ(m.exit_code, 0) << what << "\n" << m.output;
            const std::string pk = read_file(work / (name + ".pk"));
            EXPECT_EQ(split_lines(m.output), run_lines(pxl_words, {}, codes, pk.size())) << what;

            const pk_decoded_font back = pk_decode(pk);
            EXPECT_EQ(back.checksum, facts.checksum) << what;
            EXPECT_EQ(back.design_size, facts.design_size) << what;
            // Equal counts, together with glyphs.at below, make the decoded characters exactly the
            // original codes.
            ASSERT_EQ(back.chars.size(), glyphs.size()) << what;
            for (const pk_decoded_char& c : back.chars) {
                const pk_glyph& g = glyphs.at(c.code);
                EXPECT_EQ(c.w, g.w) << what << " " << c.code;
                EXPECT_EQ(c.h, g.h) << what << " " << c.code;
                EXPECT_EQ(c.hoff, g.hoff) << what << " " << c.code;
                EXPECT_EQ(c.voff, g.voff) << what << " " << c.code;
                EXPECT_EQ(c.rows, g.rows) << what << " " << c.code;
                EXPECT_EQ(c.tfm, facts.widths.at(c.code)) << what << " " << c.code;
                // dx is stored in 1/65536 pixel, so a 21-pixel advance reads as 1376256.
                EXPECT_EQ(c.dx, 65536 * dx_pixels(c.tfm, magnification, facts.design_size)) << what << " " << c.code;
            }
            // These fonts' TFM headers are long enough to give all three specials: coding scheme,
            // identifier and face byte.
            EXPECT_EQ(back.specials.size(), 3u) << what;
            // Comparing with == keeps the binary files out of the failure message.
            EXPECT_TRUE(pk == expected) << what << ": the PK file differs from the packets expected";

            if (have_pktype) {
                run_result p = run_tex_tool("pktype", {name + ".pk"}, work.path);
                EXPECT_EQ(p.exit_code, 0) << what;
                EXPECT_EQ(p.errors, "") << what;
                // pktype must consume the whole file, no more and no fewer bytes.
                EXPECT_NE(p.output.find(std::to_string(pk.size()) + " bytes read from packed file."),
                          std::string::npos)
                    << what << "\n" << p.output;
            }
        }
    }
}

// The 6000 dpi font makes a PXL file of over 800000 words: more than the cells hold.
TEST(MorvaneFonts, LargeFontExceedsTheCells)
{
    const std::string dir = fonts_dir();
    if (dir.empty() || !file_exists(dir + "/cmr10.6000pk"))
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    temp_dir work;
    write_file(work / "cmr10.6000pk", read_file(dir + "/cmr10.6000pk"));
    write_file(work / "cmr10.tfm", read_file(dir + "/cmr10.tfm"));
    // Tessaro must still convert the large font; only Morvane's loading of the PXL file is
    // expected to fail.
    ASSERT_EQ(run_program("tessaro", {"cmr10.6000pk"}, work.path).exit_code, 0);
    run_result m = run_program("morvane", {"cmr10.pxl"}, work.path, "", {"TFMFONTS=.", "TEXMFCNF"});
    // Exit code 3 goes with the memory-size message, and the PK file is left with no bytes.
    EXPECT_EQ(m.exit_code, 3);
    EXPECT_EQ(split_lines(m.output),
              (std::vector<std::string>{banner,
                                        " Morvane memory size exceeded on load of pixel file [max_mem_size=262142]!"}));
    EXPECT_EQ(read_file(work / "cmr10.pk"), "");
}
