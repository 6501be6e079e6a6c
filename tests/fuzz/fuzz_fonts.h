// The fonts of the fuzz targets, built with the tests' own PK and TFM builders: the
// fixed files that go beside each fuzzed input (a program reads a PK or PXL file
// together with its TFM file), and the fonts the seed corpora start from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pk_builder.h"

namespace fuzz_fonts {

inline constexpr std::int32_t design_size = 10 << 20;  // 10 points, fix_word
inline constexpr std::int32_t checksum = 342391;
inline constexpr std::int32_t hppp = 272046;          // 300 dots per inch
inline constexpr std::int32_t pixel = 65536;          // one pixel, scaled

// A few characters in the packet forms and raster encodings that PK writers use:
// codes 0, 65, 66 and 127 in the smallest form, 200 in the long form (the form in
// which Tessaro takes codes of 128 and more).
std::vector<pk_glyph> small_font_glyphs();

// The PK file of those characters: the fixed PK file of the TFM target.
std::string small_font_pk();

// The TFM file that agrees with it: the fixed TFM file beside Lumbrel's fuzzed PK
// files, and the first seed of the TFM target.
std::string small_font_tfm();

// The fixed TFM file beside Morvane's fuzzed PXL files: every code 0..255 has a width,
// so that each character of a PXL file is converted, and the header carries a coding
// scheme, a family and a face byte, which become specials.
std::string every_code_tfm();

} // namespace fuzz_fonts
