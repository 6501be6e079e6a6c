// Shared by the Morvane tests: PXL files built word by word, running the program on
// a PXL file and its TFM file in a fresh directory, and the PK file a correct run
// writes, built independently of the program from the pictures of the characters.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font_run.h"
#include "pk_builder.h"
#include "pxl_format.h"
#include "run_program.h"

namespace morvane_test {

inline const std::string banner = "This is Morvane, Version 2.3/Halvern 2.2";
inline const std::string pk_comment = "MORVANE 2.3 output";

inline constexpr std::int32_t design_size_10pt = 10 << 20;
inline constexpr std::int32_t checksum = 0x12345678;
inline constexpr std::int32_t mag_300 = 1500;        // 300 pixels per inch
inline constexpr std::int32_t hppp_300 = 272046;
inline constexpr std::int32_t width_half = 0x80000;  // half the design size

// ---- PXL files ----

// A PXL character: its directory entry (the raster pointer is filled in when the file
// is built) and its raster words.
struct pxl_char {
    std::int32_t code = 0;
    pxl_char_entry entry;
    std::vector<std::int32_t> raster;
};

inline std::int32_t word_of(std::uint32_t w) { return static_cast<std::int32_t>(w); }

// The raster words of a picture of w columns, as a PXL file holds them.
inline std::vector<std::int32_t> raster_words(const std::vector<std::string>& rows, std::int32_t w)
{
    std::vector<std::int32_t> words;
    const std::int32_t row_words = pxl_words_per_row(w);
    for (const std::string& row : rows)
        for (std::int32_t k = 0; k < row_words; ++k) {
            std::uint32_t word = 0;
            for (int b = 0; b < 32; ++b) {
                const std::size_t c = static_cast<std::size_t>(32 * k + b);
                if (c < row.size() && c < static_cast<std::size_t>(w) && row[c] == '*')
                    word |= std::uint32_t{0x80000000u} >> b;
            }
            words.push_back(word_of(word));
        }
    return words;
}

inline pxl_char pxl_char_of(const pk_glyph& g)
{
    pxl_char c;
    c.code = g.code;
    c.entry.width = static_cast<std::uint16_t>(g.w);
    c.entry.height = static_cast<std::uint16_t>(g.h);
    c.entry.x_offset = static_cast<std::int16_t>(g.hoff);
    c.entry.y_offset = static_cast<std::int16_t>(g.voff);
    c.entry.tfm_width = g.tfm;
    c.raster = raster_words(g.rows, g.w);
    return c;
}

// A glyph from its picture ('*' black); w is the longest row. dx is left 0 (the
// expected packet takes it from the TFM width).
inline pk_glyph glyph(std::int32_t code, std::vector<std::string> rows, std::int32_t hoff = 0,
                      std::int32_t voff = 0, std::int32_t tfm = width_half)
{
    pk_glyph g;
    g.code = code;
    g.tfm = tfm;
    g.hoff = hoff;
    g.voff = voff;
    set_rows(g, std::move(rows));
    return g;
}

// The words of a PXL file: 1001, the rasters in order, a directory of the given number
// of entries (-1: up to the highest code), the trailer.
inline std::vector<std::int32_t> pxl_file_words(const std::vector<pxl_char>& chars,
                                                std::int32_t magnification = mag_300,
                                                std::int32_t cs = checksum,
                                                std::int32_t ds = design_size_10pt, int entries = -1)
{
    std::vector<std::int32_t> words{pxl_id};
    std::vector<pxl_char_entry> dir(256);
    int highest = -1;
    for (const pxl_char& c : chars) {
        pxl_char_entry& e = dir.at(static_cast<std::size_t>(c.code));
        e = c.entry;
        e.raster_pointer = static_cast<std::int32_t>(words.size());
        words.insert(words.end(), c.raster.begin(), c.raster.end());
        highest = std::max(highest, int(c.code));
    }
    if (entries < 0)
        entries = highest + 1;
    const std::int32_t dir_pointer = static_cast<std::int32_t>(words.size());
    for (int c = 0; c < entries; ++c) {
        std::int32_t e[4] = {0, 0, 0, 0};
        if (dir[static_cast<std::size_t>(c)].raster_pointer != 0)
            pxl_pack_entry(dir[static_cast<std::size_t>(c)], e);
        words.insert(words.end(), e, e + 4);
    }
    words.insert(words.end(), {cs, magnification, ds, dir_pointer, pxl_id});
    return words;
}

inline std::vector<std::int32_t> pxl_file_words(const std::vector<pk_glyph>& glyphs,
                                                std::int32_t magnification = mag_300)
{
    std::vector<pxl_char> chars;
    for (const pk_glyph& g : glyphs)
        chars.push_back(pxl_char_of(g));
    return pxl_file_words(chars, magnification);
}

inline std::string word_bytes(const std::vector<std::int32_t>& words)
{
    std::string s;
    for (std::int32_t w : words)
        s += be_bytes(static_cast<std::uint32_t>(w), 4);
    return s;
}

// A TFM file with the example checksum and design size and these widths.
inline std::string tfm_of(const std::map<int, std::int32_t>& widths, std::int32_t cs = checksum,
                          std::int32_t ds = design_size_10pt)
{
    return tfm_file(cs, ds, widths);
}

// The widths of the glyphs, for their TFM file.
inline std::map<int, std::int32_t> widths_of(const std::vector<pk_glyph>& glyphs)
{
    std::map<int, std::int32_t> widths;
    for (const pk_glyph& g : glyphs)
        widths[g.code] = g.tfm;
    return widths;
}

// ---- running Morvane ----

struct outcome {
    run_result run;
    std::vector<std::string> lines;
    bool pk_exists = false;
    std::string pk;
};

// Writes the files (name, bytes) into a fresh directory and runs morvane there, the
// TFM search limited to that directory; reads back pk_name.
inline outcome run_morvane_with(const std::map<std::string, std::string>& files,
                                const std::vector<std::string>& args = {"font.pxl"},
                                const std::string& input = "", const std::string& pk_name = "font.pk")
{
    temp_dir dir;
    for (const auto& [name, bytes] : files)
        write_file(dir / name, bytes);
    outcome o;
    o.run = run_program("morvane", args, dir.path, input, {"TFMFONTS=.", "TEXMFCNF"});
    o.lines = split_lines(o.run.output);
    o.pk_exists = file_exists(dir / pk_name);
    if (o.pk_exists)
        o.pk = read_file(dir / pk_name);
    return o;
}

inline outcome run_morvane(const std::string& pxl, const std::string& tfm,
                           const std::vector<std::string>& args = {"font.pxl"},
                           const std::string& input = "")
{
    return run_morvane_with({{"font.pxl", pxl}, {"font.tfm", tfm}}, args, input);
}

// ---- the PK file Morvane writes ----

inline std::string preamble(std::int32_t ds = design_size_10pt, std::int32_t cs = checksum,
                            std::int32_t hppp = hppp_300)
{
    return pk_preamble(pk_comment, ds, cs, hppp, hppp);
}

// The escapement in whole pixels: the TFM width scaled by the magnification and the
// design size, rounded half away from zero.
inline std::int64_t dx_pixels(std::int32_t tfm_width, std::int32_t magnification = mag_300,
                              std::int32_t ds = design_size_10pt)
{
    const double pixel_factor = magnification * ((ds / 16) / 65536.0) / 72.27 / 5242880.0;
    return std::llround(tfm_width * pixel_factor);
}

// The packet for a glyph by the rules of a PXL packer, worked out nybble by nybble:
// run counts with repeat counts for repeated rows that are not of one colour; the
// dyn_f of fewest nybbles, the larger on equal counts; a bit map when it is no longer
// than the packed raster; the smallest form whose fields hold the values; dx in whole
// pixels (the long form writes it scaled, and the code in four bytes).
inline std::string expected_packet(const pk_glyph& g, std::int64_t dx)
{
    pk_raw_packet p;
    p.code = g.code;
    p.tfm = g.tfm;
    p.w = g.w;
    p.h = g.h;
    p.hoff = g.hoff;
    p.voff = g.voff;
    int dyn_f = 14;
    bool turn_on = false;
    const std::int64_t bitmap_size = (std::int64_t{g.w} * g.h + 7) / 8;
    if (g.w > 0 && g.h > 0) {
        const std::vector<std::int64_t> counts = pk_run_counts(g, true);
        std::size_t best = 0;
        int best_dyn_f = -1;
        std::string best_raster;
        for (int d = 0; d <= 13; ++d) {
            std::vector<int> nybbles;
            for (std::int64_t c : counts) {
                if (c == -1) {
                    nybbles.push_back(15);
                    continue;
                }
                if (c < 0)
                    nybbles.push_back(14);
                std::vector<int> n = pk_packed_number(c < 0 ? -c : c, d);
                nybbles.insert(nybbles.end(), n.begin(), n.end());
            }
            if (best_dyn_f < 0 || nybbles.size() <= best) {
                best = nybbles.size();
                best_dyn_f = d;
                best_raster = pk_nybbles(nybbles);
            }
        }
        if (static_cast<std::int64_t>(best_raster.size()) < bitmap_size) {
            dyn_f = best_dyn_f;
            turn_on = !g.rows.empty() && !g.rows[0].empty() && g.rows[0][0] == '*';
            p.raster = best_raster;
        }
    }
    if (dyn_f == 14)
        p.raster = pk_encode_raster(g, {14, false}).bytes;
    const std::int64_t size = static_cast<std::int64_t>(p.raster.size());
    const bool extended = g.tfm >= 0 && g.tfm <= 0xFFFFFF && dx >= 0 && dx <= 65535 && size <= 196594;
    const bool short_form = extended && dx <= 255 && g.w <= 255 && g.h <= 255 && g.hoff >= -128 &&
                            g.hoff <= 127 && g.voff >= -128 && g.voff <= 127 && size <= 1015;
    p.flag = 16 * dyn_f + (turn_on ? 8 : 0);
    if (short_form) {
        p.pl = size + 8;
        p.flag += static_cast<int>(p.pl / 256);
        p.dx = static_cast<std::int32_t>(dx);
    } else if (extended) {
        p.pl = size + 13;
        p.flag += 4 + static_cast<int>(p.pl / 65536);
        p.dx = static_cast<std::int32_t>(dx);
    } else {
        p.pl = size + 28;
        p.flag += 7;
        p.dx = static_cast<std::int32_t>(dx * 65536);
    }
    return pk_packet(p);
}

// Specials, postamble and padding after the characters, for a file of already bytes.
inline std::string ending(std::size_t already, const std::string& specials = "")
{
    return specials + pk_postamble(already + specials.size());
}

// The whole PK file for these glyphs (TFM widths as the glyphs have them).
inline std::string expected_pk(const std::vector<pk_glyph>& glyphs, std::int32_t magnification = mag_300,
                               std::int32_t hppp = hppp_300, const std::string& specials = "")
{
    std::string s = preamble(design_size_10pt, checksum, hppp);
    for (const pk_glyph& g : glyphs)
        s += expected_packet(g, dx_pixels(g.tfm, magnification));
    return s + ending(s.size(), specials);
}

inline std::string read_line(std::size_t pxl_words)
{
    return std::to_string(4 * pxl_words) + " bytes read from pixel file.";
}

inline std::string written_line(std::size_t pk_bytes)
{
    return std::to_string(pk_bytes) + " bytes written to packed file.";
}

// The terminal of a successful run.
inline std::vector<std::string> run_lines(std::size_t pxl_words, const std::vector<std::string>& middle,
                                          const std::vector<int>& codes, std::size_t pk_bytes)
{
    std::vector<std::string> lines{banner, read_line(pxl_words)};
    lines.insert(lines.end(), middle.begin(), middle.end());
    std::vector<std::string> progress = font_test::progress_lines(codes);
    lines.insert(lines.end(), progress.begin(), progress.end());
    lines.push_back(written_line(pk_bytes));
    return lines;
}

} // namespace morvane_test
