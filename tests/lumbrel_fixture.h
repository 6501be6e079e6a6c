// Shared by the Lumbrel tests: running the program on a PK file and its TFM file in a
// fresh directory, the example font, and the CHR text every such font starts with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font_run.h"
#include "pk_builder.h"
#include "run_program.h"

namespace lumbrel_test {

using namespace font_test;
using outcome = run_outcome;

inline const std::string banner = "This is Lumbrel, Version 1.1/Halvern 2.2\n";

inline const std::string header_line = "(COMMENT Lumbrel 1.1 output)\n";

// The CHR text up to the first character for a font with the comment abc, design size
// 10 points, checksum 342391 and 300 pixels per inch.
inline const std::string preamble_lists =
    header_line +
    "(PREAMBLE 'abc')\n"
    "(DESIGNSIZE R 10)\n"
    "(COMMENT DESIGNSIZE IS IN POINTS)\n"
    "(COMMENT CHARWD ARE MULTIPLES OF DESIGNSIZE)\n"
    "(COMMENT MOST OTHER DIMENSIONS ARE IN PIXELS)\n"
    "(CHECKSUM O 1234567)\n"
    "(HPPP R 4.1511)\n"
    "(RESOLUTION R 300)\n";

inline const std::string bad_pk_comment =
    "(COMMENT THE PK FILE WAS BAD, SO THE DATA HAS BEEN CHANGED!)\n";
inline const std::string missing_tfm_comment =
    "(COMMENT MISSING TFM WIDTH VALUES, USE TFTOPL/PLTOTF!)\n";
inline const std::string bad_pk_lines = " bad PK file\n Use PKtype to diagnose the problem\n";
inline const std::string too_big_line = " The PK file is bigger than I can handle!\n";
inline const std::string junk_lines =
    "Bad PK file: There's some extra junk at the end of this character,\n"
    "but I'll proceed as if it weren't there.\n";

// Code 65, TFM width 0.75, dx 31 pixels, the rows "* *" and " * " with the reference
// pixel in the lower left corner.
inline pk_glyph example_glyph()
{
    pk_glyph g;
    g.code = 65;
    g.tfm = width_075;
    g.dx = 31 * pixel;
    g.w = 3;
    g.h = 2;
    g.hoff = 0;
    g.voff = 1;
    g.rows = {"* *", " * "};
    return g;
}

// The CHARACTER list that example_glyph gives.
inline const std::string example_character =
    "(CHARACTER C A\n"
    "   (CHARWD R 0.75)\n"
    "   (CHARDX D 31)\n"
    "   (RASTER D 0 D 2\n"
    "      '* *'\n"
    "      ' *')\n"
    "   )\n";

inline std::string pk_head(std::int32_t design_size = design_size_10pt,
                           std::int32_t cs = checksum, std::int32_t hppp = hppp_300,
                           std::int32_t vppp = hppp_300)
{
    return pk_preamble("abc", design_size, cs, hppp, vppp);
}

// A PK file of the preamble above, the given commands and the postamble.
inline std::string pk_with(const std::string& commands)
{
    std::string s = pk_head() + commands;
    return s + pk_postamble(s.size());
}

inline std::string example_tfm(std::map<int, std::int32_t> widths = {{65, width_075}},
                               std::int32_t cs = checksum)
{
    return tfm_file(cs, design_size_10pt, widths);
}

// Writes the files (name, bytes) into a fresh directory and runs lumbrel there, the
// TFM search limited to that directory; reads back chr_name.
inline outcome run_lumbrel_with(const std::map<std::string, std::string>& files,
                                const std::vector<std::string>& args = {"font.pk"},
                                const std::string& input = "",
                                const std::string& chr_name = "font.chr")
{
    return run_on_files("lumbrel", files, args, chr_name, input, {"TFMFONTS=.", "TEXMFCNF"});
}

// The same with font.pk and font.tfm.
inline outcome run_lumbrel(const std::string& pk, const std::string& tfm,
                           const std::vector<std::string>& args = {"font.pk"},
                           const std::string& input = "",
                           const std::string& chr_name = "font.chr")
{
    return run_lumbrel_with({{"font.pk", pk}, {"font.tfm", tfm}}, args, input, chr_name);
}

// True when every list of the CHR text is closed and the text ends with a line end.
// Parentheses inside quoted pieces do not count.
inline bool lists_balanced(const std::string& chr)
{
    int depth = 0;
    bool quoted = false;
    for (char c : chr) {
        if (c == '\n') {
            quoted = false;
        } else if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && !chr.empty() && chr.back() == '\n';
}

} // namespace lumbrel_test
