// The values of CHR properties, each written with a form letter:
//
//   byte     C and a character, or D, O or H and digits: 0..255 (character codes)
//   word     O or H and digits: a 32-bit pattern (CHECKSUM)
//   integer  D, any blanks and signs, decimal digits: -8388608..8388607
//   real     R or D, signs, digits and a fraction: a fix_word or a scaled value
//   string   quoted pieces ('...', a quote doubled) and hexadecimal pieces (H...)
//
// Every scanner passes the blanks in front of its value, reports a malformed value
// with the reader's position display and always returns a value, so that reading
// goes on; after an error the reader stands at the next parenthesis. Digits may go
// on across a line end.
#pragma once

#include <cstdint>

struct kestrine_run;

inline constexpr std::int32_t largest_magnitude = 8388608;  // 2^23, the integer limit
inline constexpr int max_string = 512;

// The value of the last string read: the PK preamble comment, a special's bytes.
struct chr_string {
    std::uint8_t string_buf[max_string + 2] = {};
    int string_len = 0;
};

std::int32_t read_byte_value(kestrine_run& run);
std::int32_t read_word_value(kestrine_run& run);
// At least minimum: a smaller value is reported and replaced by the minimum.
std::int32_t read_integer(kestrine_run& run, std::int32_t minimum);
// Rounded to a multiple of 1/unity (fix_word_unity or scaled_unity).
std::int32_t read_fixed(kestrine_run& run, std::int64_t unity);
void read_string(kestrine_run& run);
