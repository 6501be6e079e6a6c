// Shared by the Tessaro tests: running the program on a PK file in a fresh directory,
// and the PXL file and terminal lines that a correct run gives, built independently.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "font_run.h"
#include "pk_builder.h"
#include "pxl_format.h"
#include "pxl_reader.h"
#include "run_program.h"

namespace tessaro_test {

using namespace font_test;
using outcome = run_outcome;

inline const std::string banner = "This is Tessaro, Version 2.3/Halvern 2.2";

// Writes pk as font.pk into a fresh directory, runs tessaro there with the arguments
// and reads back the PXL file of the given name.
inline outcome run_tessaro(const std::string& pk, const std::vector<std::string>& args = {"font.pk"},
                           const std::string& pxl_name = "font.pxl", const std::string& input = "")
{
    return run_on_files("tessaro", {{"font.pk", pk}}, args, pxl_name, input);
}

inline std::string word_bytes(const std::vector<std::int32_t>& words)
{
    std::string s;
    for (std::int32_t w : words)
        s += be_bytes(static_cast<std::uint32_t>(w), 4);
    return s;
}

// The raster words of a glyph as a PXL file holds them.
inline std::vector<std::int32_t> raster_words(const pk_glyph& g)
{
    std::vector<std::int32_t> words;
    const std::int32_t row_words = pxl_words_per_row(g.w);
    for (std::int32_t r = 0; r < g.h; ++r) {
        for (std::int32_t k = 0; k < row_words; ++k) {
            std::uint32_t word = 0;
            for (int b = 0; b < 32; ++b) {
                const std::int32_t c = 32 * k + b;
                if (c < g.w && r < std::int32_t(g.rows.size()) && c < std::int32_t(g.rows[r].size()) &&
                    g.rows[r][c] == '*')
                    word |= std::uint32_t{0x80000000u} >> b;
            }
            words.push_back(static_cast<std::int32_t>(word));
        }
    }
    return words;
}

// The PXL file for the glyphs converted in this order, with a directory of the given
// number of entries (-1: up to the highest code).
inline std::string expected_pxl(const std::vector<pk_glyph>& converted, std::int32_t cs,
                                std::int32_t mag, std::int32_t ds, int entries = -1)
{
    std::vector<std::int32_t> words{pxl_id};
    std::vector<pxl_char_entry> dir(256);
    int highest = -1;
    for (const pk_glyph& g : converted) {
        pxl_char_entry& e = dir.at(static_cast<std::size_t>(g.code));
        e.width = static_cast<std::uint16_t>(g.w);
        e.height = static_cast<std::uint16_t>(g.h);
        e.x_offset = static_cast<std::int16_t>(g.hoff);
        e.y_offset = static_cast<std::int16_t>(g.voff);
        e.tfm_width = g.tfm;
        e.raster_pointer = static_cast<std::int32_t>(words.size());
        std::vector<std::int32_t> r = raster_words(g);
        words.insert(words.end(), r.begin(), r.end());
        highest = std::max(highest, int(g.code));
    }
    if (entries < 0)
        entries = highest + 1;
    const std::int32_t dir_pointer = static_cast<std::int32_t>(words.size());
    for (int c = 0; c < entries; ++c) {
        std::int32_t e[4] = {0, 0, 0, 0};
        if (dir[c].raster_pointer != 0)
            pxl_pack_entry(dir[c], e);
        words.insert(words.end(), e, e + 4);
    }
    words.insert(words.end(), {cs, mag, ds, dir_pointer, pxl_id});
    return word_bytes(words);
}

// The three summary lines.
inline std::vector<std::string> summary_lines(std::size_t pk_bytes, std::size_t pxl_bytes,
                                              int entries, int chars, std::int64_t dir_word)
{
    return {std::to_string(pk_bytes) + " bytes read from packed file.",
            std::to_string(pxl_bytes) + " bytes written to pixel file,",
            "directory with " + std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                " for " + std::to_string(chars) + (chars == 1 ? " character" : " characters") +
                " at word " + std::to_string(dir_word) + "."};
}

inline std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A glyph with a picture; w is the longest row.
inline pk_glyph glyph(std::int32_t code, std::vector<std::string> rows, std::int32_t hoff = 0,
                      std::int32_t voff = 0, std::int32_t tfm = 0x80000)
{
    pk_glyph g;
    g.code = code;
    g.tfm = tfm;
    g.dx = 8 * 65536;
    g.hoff = hoff;
    g.voff = voff;
    set_rows(g, std::move(rows));
    return g;
}

inline std::string preamble(std::int32_t hppp = hppp_300, std::int32_t vppp = hppp_300)
{
    return pk_preamble("test font", design_size_10pt, checksum, hppp, vppp);
}

// A font from ready-made packets between the preamble and the postamble.
inline std::string font_of(const std::string& body, std::int32_t hppp = hppp_300,
                           std::int32_t vppp = hppp_300)
{
    std::string s = preamble(hppp, vppp) + body;
    return s + pk_postamble(s.size());
}

} // namespace tessaro_test
