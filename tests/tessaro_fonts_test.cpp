// Tessaro on real fonts made by Metafont and gftopk: every character must arrive in
// the PXL file with the PK file's size, offsets, TFM width and pixels.
#include "tessaro_fixture.h"

using namespace tessaro_test;

namespace {

// The fonts of the usual resolutions, and one large one (6000 dpi) whose rasters take
// many words a row.
std::vector<std::string> font_files()
{
    std::vector<std::string> files;
    const std::string dir = test_fonts_dir();
    // An empty fonts directory yields an empty list, which makes the test skip rather than fail.
    if (dir.empty())
        return files;
    // Only the files present are kept, so a partial installation still tests the fonts it has.
    for (const char* name : {"cmr10.300pk", "cmr10.600pk", "cmbx12.300pk", "cmbx12.600pk",
                             "cmex10.300pk", "cmex10.600pk", "cmr10.6000pk"})
        if (file_exists(dir + "/" + name))
            files.push_back(dir + "/" + name);
    return files;
}

} // namespace

TEST(TessaroFonts, RealFontsConvertCharacterForCharacter)
{
    const std::vector<std::string> files = font_files();
    if (files.empty())
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    for (const std::string& file : files) {
        const std::string pk = read_file(file);
        const pk_decoded_font font = pk_decode(pk);
        std::vector<pk_glyph> glyphs;
        std::vector<int> codes;
        int highest = -1;
        for (const pk_decoded_char& c : font.chars) {
            // Codes must lie in 0..127, since the directory is indexed by code; an ASSERT here
            // ends the whole test, not just this font.
            ASSERT_TRUE(c.code >= 0 && c.code <= 127) << file;
            glyphs.push_back(glyph_of(c));
            codes.push_back(c.code);
            highest = std::max(highest, int(c.code));
        }
        // hppp is pixels per point scaled by 2^16, so multiplying by 72.27 gives dots per inch,
        // and by 5 the PXL magnification: 300 dpi gives 1500, 600 dpi gives 3000.
        const std::int32_t mag = static_cast<std::int32_t>(std::round(font.hppp * 72.27 * 5 / 65536));
        outcome o = run_tessaro(pk);
        ASSERT_EQ(o.run.exit_code, 0) << file << "\n" << o.run.output;

        const pxl_font pxl = pxl_read(o.out_file);
        EXPECT_EQ(pxl.trailer.checksum, font.checksum) << file;
        EXPECT_EQ(pxl.trailer.design_size, font.design_size) << file;
        EXPECT_EQ(pxl.trailer.magnification, mag) << file;
        // Asserted rather than expected, so the lookups by code below cannot index past the
        // directory.
        ASSERT_EQ(pxl.directory.size(), std::size_t(highest + 1)) << file;
        for (const pk_decoded_char& c : font.chars) {
            const pxl_char_entry& e = pxl.directory[c.code];
            EXPECT_EQ(e.width, c.w) << file << " " << c.code;
            EXPECT_EQ(e.height, c.h) << file << " " << c.code;
            EXPECT_EQ(e.x_offset, c.hoff) << file << " " << c.code;
            EXPECT_EQ(e.y_offset, c.voff) << file << " " << c.code;
            EXPECT_EQ(e.tfm_width, c.tfm) << file << " " << c.code;
            std::vector<std::string> rows = pxl.rasters[c.code];
            EXPECT_EQ(rows, c.rows) << file << " " << c.code;
        }
        // Glyphs are passed in PK file order, so the expected raster pointers follow the order in
        // which the characters were decoded.
        const std::string expected = expected_pxl(glyphs, font.checksum, mag, font.design_size);
        EXPECT_TRUE(o.out_file == expected) << file << ": PXL bytes differ";
        // The directory word in the summary line is taken from the file's own trailer, so a wrong
        // pointer shows up in the byte comparison above.
        EXPECT_EQ(o.lines, concat(concat({banner}, progress_lines(codes)),
                                  summary_lines(pk.size(), expected.size(), highest + 1,
                                                int(glyphs.size()), pxl.trailer.directory_pointer)))
            << file;
    }
}
