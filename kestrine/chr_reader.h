// Reading CHR text, character by character. The reader holds at most 59 characters
// of one line at a time (a longer line is read in pieces), hands characters out in
// the ways the CHR language needs (for values, for property names, for quoted and
// hexadecimal pieces), counts lines and open parentheses, warns about inconsistent
// indentation, and reports every error in the text with the line number and the line
// split where the reader stands.
//
// At the end of the file the reader meets an endless supply of ")", which closes every
// list still open, each with its own message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "progress_line.h"
#include "text_reader.h"

inline constexpr int chr_piece_size = 59;       // characters of a line held at once
inline constexpr std::uint8_t illegal_code = 127;

struct chr_reader {
    text_buffer text;
    text_reader chr_file;

    // The code of each input byte: 32..126 stand for themselves, the rest are illegal;
    // scan_code is the same with lower-case letters in upper case, as next_char gives
    // them.
    std::uint8_t char_to_code[256] = {};
    std::uint8_t scan_code[256] = {};
    std::int8_t hex_digit[256] = {};   // the value of a hexadecimal digit (either case), or -1

    // The current piece of a line, as written: positions 1 .. buf_end. The character
    // last taken is at scan_pos; the next one at scan_pos + 1.
    std::uint8_t line_buf[chr_piece_size + 2] = {};
    int buf_end = 0;
    int scan_pos = 0;
    bool line_done = false;      // the current line has nothing more in the file
    bool at_line_start = true;   // line_buf begins at the start of its line
    bool at_line_end = true;     // line_buf ends at the end of its line
    bool input_ended = false;

    // 64 bits, so that no file, however long, can make them wrap.
    std::int64_t line_number = 0;
    std::int64_t paren_level = 0;   // lists entered and not yet left
    std::int64_t indent_step = 0;   // blanks per level of the last consistent lines
    std::int64_t indent_run = 0;    // consistently indented lines in a row

    std::uint8_t scan_char = ' ';   // the character last handed out, in upper case
    std::uint8_t string_byte = 0;   // from next_string_char or next_hex_byte

    progress_line progress;         // the character codes on the terminal
};

void build_char_to_code(chr_reader& r);

// The next piece of the current line, or the first piece of the next line.
void fill_line_buf(chr_reader& r);

// Takes the next character into scan_char, crossing line ends; letters in upper case,
// an illegal character reported and read as "?". A parenthesis is looked at but not
// taken. Most characters are ordinary ones in the piece at hand: they are taken here,
// everything else by next_char_at_edge.
void next_char_at_edge(chr_reader& r);
inline void next_char(chr_reader& r)
{
    if (r.scan_pos < r.buf_end) {
        const std::uint8_t c = r.scan_code[r.line_buf[r.scan_pos + 1]];
        if (c != illegal_code && c != '(' && c != ')') {
            ++r.scan_pos;
            r.scan_char = c;
            return;
        }
    }
    next_char_at_edge(r);
}

// Takes the next character if it is a letter; otherwise (and at the end of the line)
// scan_char becomes a blank.
void next_name_char(chr_reader& r);

// The next character of a quoted piece into string_byte, letters keeping their case;
// a doubled quote is one quote. False at the closing quote, at a parenthesis (not
// taken) and at the end of the line.
bool next_string_char(chr_reader& r);

// One or two hexadecimal digits, the first already in scan_char, as a byte into
// string_byte; a lone digit is the high half. False when scan_char is no digit (a
// character other than a blank or a parenthesis is then given back). Rows of digits
// are most of a large font: a second digit with an ordinary character after it, both
// in the piece at hand, are taken here, everything else by next_hex_byte_at_edge.
bool next_hex_byte_at_edge(chr_reader& r);
inline bool next_hex_byte(chr_reader& r)
{
    const int high = r.hex_digit[r.scan_char];
    if (high >= 0 && r.scan_pos + 2 <= r.buf_end) {
        const int low = r.hex_digit[r.line_buf[r.scan_pos + 1]];
        const std::uint8_t c = r.scan_code[r.line_buf[r.scan_pos + 2]];
        if (low >= 0 && c != illegal_code && c != '(' && c != ')') {
            r.scan_pos += 2;
            r.scan_char = c;
            r.string_byte = static_cast<std::uint8_t>(16 * high + low);
            return true;
        }
    }
    return next_hex_byte_at_edge(r);
}

// Takes, one after the other as next_hex_byte would, the bytes written as twice the
// digit (00: eight white pixels, FF: eight black ones) that stand in the piece at
// hand with an ordinary character after them; gives their number. For use while no
// bits of a byte are pending.
inline int take_uniform_bytes(chr_reader& r, std::uint8_t digit)
{
    if (r.scan_char != digit)
        return 0;
    // The digits like the first one (taken already) that follow it in the piece.
    const std::uint8_t* const first = r.line_buf + r.scan_pos + 1;
    const std::uint8_t* const end = r.line_buf + r.buf_end + 1;
    const std::uint8_t* p = first;
    while (p < end && r.scan_code[*p] == digit)
        ++p;
    int bytes = static_cast<int>(p - first + 1) / 2;
    if (bytes == 0)
        return 0;
    // The character after the last byte must be an ordinary one in the piece.
    const std::uint8_t* after = first + 2 * bytes - 1;
    if (after == end || r.scan_code[*after] == illegal_code || r.scan_code[*after] == '(' ||
        r.scan_code[*after] == ')') {
        if (--bytes == 0)
            return 0;
        after -= 2;
    }
    r.scan_pos += 2 * bytes;
    r.scan_char = r.scan_code[*after];
    return bytes;
}

// Gives back the character last taken, to be read again.
inline void untake_char(chr_reader& r)
{
    if (r.scan_pos > 0)
        --r.scan_pos;
}

// Takes characters until scan_char is a parenthesis.
void skip_to_parenthesis(chr_reader& r);
// Takes characters up to and including the ")" that closes the current list.
void skip_to_close(chr_reader& r);
// Expects nothing but blanks before the list's ")", then skips to the close.
void finish_item(chr_reader& r);
// Reports text outside parentheses and skips to the next parenthesis.
void skip_junk(chr_reader& r);

// The message, then the line number and the line split where the reader stands.
void scan_error(chr_reader& r, std::string_view message);
void report_position(chr_reader& r);
