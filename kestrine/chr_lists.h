// The lists of a CHR file: the outer level, whose properties make the PK preamble and
// its specials, and the CHARACTER lists, each read property by property, checked
// against the TFM file and packed into one PK character packet. The PK file is
// written as the CHR file is read.
#pragma once

#include <cstdint>

struct kestrine_run;

// Reads the whole CHR file (already open) and writes the PK preamble, specials and
// packets; shows the character codes as they go and reports the characters of the
// TFM file that the CHR file lacks.
void read_chr_file(kestrine_run& run);

// Writes the PK preamble and fixes the resolution and the pixel widths.
void write_preamble(kestrine_run& run);

// True when a and b differ by more than t (t >= 0), for any two values.
inline bool differs_by_more(std::int64_t a, std::int64_t b, std::int64_t t)
{
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    const std::uint64_t difference = a >= b ? ua - ub : ub - ua;
    return difference > static_cast<std::uint64_t>(t);
}
