// Writing CHR text: nested property lists, one property per line, three blanks of
// indentation per open list, and the value forms that Kestrine reads back. The
// layout is fixed, so two runs on the same fonts give the same bytes.
//
// A property is chr_open, its values and chr_close. The reals and the string close
// their list themselves; after an octal, character or decimal value the caller
// writes more values, starts a new line for nested lists, or closes the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixed_point.h"
#include "text_writer.h"

inline constexpr int chr_line_width = 79;
inline constexpr int chr_indent_per_level = 3;  // blanks of indentation per open list
// The deepest nesting the writer indents (chr_level is a signed 8-bit count); Lumbrel
// never opens more than three lists.
inline constexpr int chr_max_level = 127;

struct chr_writer {
    text_writer file;
    int chr_level = 0;  // open lists; already counts a list while its name is written
};

// Ends the line and indents the next one by three blanks per open list.
void chr_new_line(chr_writer& chr);
// What chr_new_line writes when level lists are open: the line end and the
// indentation, for a caller that puts it in front of a line of its own and writes
// both at once.
std::string_view chr_line_start(int level);
// "(" and the property name.
void chr_open(chr_writer& chr, std::string_view name);
// ")" and a new line.
void chr_close(chr_writer& chr);
// " O " and the value as an unsigned 32-bit octal number.
void chr_octal(chr_writer& chr, std::int32_t v);
// " C " and the character for digits and letters, the octal form otherwise.
void chr_char_code(chr_writer& chr, int code);
// " D " and the value in decimal. Raster coordinates of a malformed font may lie
// beyond 32 bits, so the value is a 64-bit one.
void chr_decimal(chr_writer& chr, std::int64_t v);
// " R " and a fix_word (a scaled value) as the shortest decimal that reads back to
// it, then the list is closed. Taken in 64 bits so that every 32-bit value, and the
// wider pixel widths of a malformed font, are written exactly.
void chr_fix_word(chr_writer& chr, std::int64_t v);
void chr_scaled(chr_writer& chr, std::int64_t v);
// The bytes of a comment or special in quoted and hexadecimal pieces, lines kept
// within 79 columns; name_length is the length of the property name just written.
// Closes the list.
void chr_string(chr_writer& chr, const std::uint8_t* bytes, std::size_t length,
                int name_length);
// Text written as it stands.
void chr_text(chr_writer& chr, std::string_view text);
