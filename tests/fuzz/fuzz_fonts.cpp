/*
 * Builds the fonts that the fuzz targets and seed corpora share, using the tests' PK and TFM
 * builders. small_font_glyphs is the one list of characters. small_font_pk takes their rasters and
 * escapements from it, and small_font_tfm takes their widths, so the two files agree code for
 * code. every_code_tfm is put together word by word instead: it has a width for every code 0..255
 * and a header carrying text fields.
 */
#include "fuzz_fonts.h"

#include <algorithm>
#include <map>

namespace fuzz_fonts {

namespace {

// The escapement is given in whole pixels and stored scaled, so 31 becomes 31 × 65536.
pk_glyph make_glyph(std::int32_t code, std::int32_t tfm, std::int32_t dx_pixels,
                    std::int32_t voff, std::vector<std::string> rows)
{
    pk_glyph g;
    g.code = code;
    g.tfm = tfm;
    g.dx = dx_pixels * pixel;
    g.voff = voff;
    set_rows(g, std::move(rows));
    return g;
}

// Widths as fractions of the design size, and the escapements they make at 300 dots
// per inch: 41.511 pixels to the design size.
constexpr std::int32_t quarter = 1 << 18, half = 1 << 19, three_quarters = 3 << 18, whole = 1 << 20;

} // namespace

// Each escapement is its width times 41.511 pixels, rounded: a quarter gives 10.38, so 10; three
// quarters gives 31.13, so 31; a half gives 20.76, so 21; whole gives 42.
std::vector<pk_glyph> small_font_glyphs()
{
    return {
        make_glyph(0, quarter, 10, 3, {"****", "*  *", "*  *", "****"}),
        make_glyph(65, three_quarters, 31, 1, {"* *", " * "}),
        make_glyph(66, half, 21, 5,
                   {"**********  ", "**      ****", "**      ****", "**********  ", "**       ***",
                    "**********  "}),
        make_glyph(127, three_quarters, 31, 0, {}),
        make_glyph(200, whole, 42, 2, {"*   *", " * * ", "  *  "}),
    };
}

std::string small_font_pk()
{
    std::string pk = pk_preamble("fuzz", design_size, checksum, hppp, hppp);
    for (const pk_glyph& g : small_font_glyphs()) {
        // Code 65 goes in the short form with dyn_f 14 and no repeat counts; 200, the only code of
        // 128 or more, goes in the long form. The rest take the smallest form that holds them.
        if (g.code == 65)
            pk += pk_character(g, pk_packet_form::short_form, {14, false});
        else if (g.code >= 128)
            pk += pk_character(g, pk_packet_form::long_form, {-1, true});
        else
            pk += pk_character(g, pk_packet_form::smallest, {-1, true});
    }
    return pk + pk_postamble(pk.size());
}

std::string small_font_tfm()
{
    // Keyed by code, so the TFM file has exactly the glyphs' codes and widths, including 127,
    // whose raster is empty.
    std::map<int, std::int32_t> widths;
    for (const pk_glyph& g : small_font_glyphs())
        widths[g.code] = g.tfm;
    return tfm_file(checksum, design_size, widths);
}

std::string every_code_tfm()
{
    tfm_raw_file t;
    // Two words for checksum and design size, plus 64 header bytes packed four to a word, make 18.
    t.lh = 18;
    // checksum, design size; the coding scheme in words 2..11 and the family in words
    // 12..16, each a length byte and the text; the face byte ends word 17.
    std::string header(64, '\0');
    const std::string scheme = "TEX TEXT", family = "HALVERN";
    header[0] = static_cast<char>(scheme.size());
    header.replace(1, scheme.size(), scheme);
    // Byte 40 is the first byte of word 12, since the bytes start at word 2.
    header[40] = static_cast<char>(family.size());
    header.replace(41, family.size(), family);
    header[63] = 2;
    t.header = {checksum, design_size};
    // Packs each four bytes big-endian into one word.
    for (std::size_t k = 0; k < header.size(); k += 4)
        t.header.push_back(static_cast<std::int32_t>(
            (std::uint32_t{static_cast<unsigned char>(header[k])} << 24) |
            (std::uint32_t{static_cast<unsigned char>(header[k + 1])} << 16) |
            (std::uint32_t{static_cast<unsigned char>(header[k + 2])} << 8) |
            std::uint32_t{static_cast<unsigned char>(header[k + 3])}));
    t.bc = 0;
    t.ec = 255;
    t.widths = {0, quarter, half, three_quarters, whole};
    t.nw = static_cast<std::int32_t>(t.widths.size());
    // The top byte is the width index, 1 + c mod 4, so width 0 is never used: code 0 gets a
    // quarter, 3 gets whole, and 4 a quarter again.
    for (int c = 0; c <= 255; ++c)
        t.char_info.push_back((1 + c % 4) << 24);
    t.rest = {0, 0, 0};
    return tfm_words(t);
}

} // namespace fuzz_fonts
