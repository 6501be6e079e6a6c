// Shared by the Kestrine tests: running the program on a CHR file and its TFM file in
// a fresh directory, the example font's TFM file and PK preamble.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font_run.h"
#include "pk_builder.h"
#include "run_program.h"

namespace kestrine_test {

using namespace font_test;
using outcome = run_outcome;

inline const std::string banner = "This is Kestrine, Version 1.1/Halvern 2.2\n";

inline constexpr std::int32_t hppp_100 = 90682;  // the resolution assumed: 100

// The outer lists of a font at 300 pixels per inch matching example_tfm.
inline const std::string preamble_lists =
    "(DESIGNSIZE R 10)\n"
    "(CHECKSUM O 1234567)\n"
    "(HPPP R 4.1511)\n"
    "(RESOLUTION R 300)\n";

inline std::string example_tfm(std::map<int, std::int32_t> widths = {{65, width_075}})
{
    return tfm_file(checksum, design_size_10pt, widths);
}

// The PK preamble that preamble_lists give with an empty comment.
inline std::string pk_head(std::int32_t hppp = hppp_300, std::int32_t vppp = hppp_300)
{
    return pk_preamble("", design_size_10pt, checksum, hppp, vppp);
}

// Writes the files (name, bytes) into a fresh directory and runs kestrine there, the
// TFM search limited to that directory; reads back pk_name.
inline outcome run_kestrine_with(const std::map<std::string, std::string>& files,
                                 const std::vector<std::string>& args = {"font.chr"},
                                 const std::string& input = "",
                                 const std::string& pk_name = "font.pk")
{
    return run_on_files("kestrine", files, args, pk_name, input, {"TFMFONTS=.", "TEXMFCNF"});
}

// The same with font.chr and font.tfm.
inline outcome run_kestrine(const std::string& chr, const std::string& tfm = example_tfm())
{
    return run_kestrine_with({{"font.chr", chr}, {"font.tfm", tfm}});
}

// The PK file of the preamble above, the given packets and specials, and the postamble.
inline std::string pk_with(const std::string& commands, const std::string& head = pk_head())
{
    std::string s = head + commands;
    return s + pk_postamble(s.size());
}

} // namespace kestrine_test
