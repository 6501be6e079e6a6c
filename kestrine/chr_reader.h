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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "progress_line.h"
#include "text_reader.h"

inline constexpr int chr_piece_size = 59;       // characters of a line held at once
inline constexpr std::uint8_t illegal_code = 127;
// Bytes after the end of the longest piece that are never text: runs of one character
// are counted sixteen at a time and may look at them, and a piece is copied in with a
// copy of 64 bytes.
inline constexpr int line_buf_slack = 15;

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
    std::uint8_t line_buf[chr_piece_size + 2 + line_buf_slack] = {};
    int buf_end = 0;
    int scan_pos = 0;
    bool line_done = false;      // the current line has nothing more in the file
    bool at_line_start = true;   // line_buf begins at the start of its line
    bool at_line_end = true;     // line_buf ends at the end of its line
    bool input_ended = false;
    // line_buf is a copy of the text buffer's bytes just before text.piece_start, which
    // are still there (the piece was copied in one go and nothing was read since).
    bool piece_in_text = false;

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

// When the reader has taken the last character of its line, the text of the next
// lines as far as the text buffer's block holds it, before it is read: first points at
// the next line's first byte, and the number of bytes there is returned; 0 when the
// text cannot be looked at. A row on a line of its own can then be read in one pass
// over its characters, the end of the line found on the way.
inline std::size_t next_line_ahead(const chr_reader& r, const std::uint8_t*& first)
{
    if (r.scan_pos != r.buf_end || !r.at_line_end || r.input_ended)
        return 0;
    return text_ahead(r.chr_file, first);
}
// fill_line_buf at the start of that next line, its text up to its line end (length
// bytes, then a carriage return, a line feed or the byte 26) known from the look ahead.
void start_line_with_piece(chr_reader& r, std::size_t length);
// That whole next line read at once, when all its characters are printable and begin
// with indentation blanks, followed by others: the reader then stands as if it had
// taken them one by one, on the last character of the line's last piece (scan_char is
// for the caller to set). False, and nothing read, when the line's indentation would
// be reported, which shows its first piece.
bool take_line(chr_reader& r, std::size_t length, int indentation);

// After pass_lines over lines the last of which (length bytes from start in the block) has
// more text after it in the block: the reader stands as take_line would have left it
// after taking that line.
void stand_after_passed_line(chr_reader& r, std::size_t start, std::size_t length);

// Lines are indented by a fixed number of blanks per open list; a change after at least
// this many consistent lines is worth a warning.
inline constexpr int indent_warning_run = 10;

// Whether a line with this indentation would be reported as its first piece is read.
inline bool indentation_warns(const chr_reader& r, std::int64_t indentation)
{
    if (r.indent_run < indent_warning_run)
        return false;
    if (r.paren_level == 0)
        return indentation != 0;
    return r.indent_step != 0 && indentation != r.indent_step * r.paren_level;
}

// Whether a line with this indentation is as consistently indented as the lines before.
inline bool steady_indentation(const chr_reader& r, int indentation)
{
    return r.paren_level > 0 && r.indent_step > 0 &&
           indentation == r.indent_step * r.paren_level;
}

// A next line that take_line would read without a word about its indentation.
inline bool line_passes_quietly(const chr_reader& r, int indentation)
{
    return indentation >= chr_piece_size || steady_indentation(r, indentation) ||
           !indentation_warns(r, indentation);
}

// The indentation that steady_indentation takes as steady, -1 when there is none.
inline std::int64_t steady_indentation_of(const chr_reader& r)
{
    return r.paren_level > 0 && r.indent_step > 0 ? r.indent_step * r.paren_level : -1;
}

// line_passes_quietly for an indentation that is not negative, steady being
// steady_indentation_of(r) (for a caller that has it at hand).
inline bool line_passes_quietly(const chr_reader& r, int indentation, std::int64_t steady)
{
    return indentation >= chr_piece_size || indentation == steady ||
           !indentation_warns(r, indentation);
}

// What a line taken at once is read with: the reading of the lines that run on into the
// next block is inline, as their merge reads one of them at every block's end.
namespace chr_reader_detail {

// A piece is copied into line_buf with a copy of this many bytes.
inline constexpr std::size_t piece_copy_size = 64;
static_assert(piece_copy_size >= chr_piece_size &&
              1 + piece_copy_size <= sizeof chr_reader::line_buf);

// Checks the indentation of a line's first piece against the lines before, and warns
// of a change after indent_warning_run consistent lines (chr_reader.cpp).
void check_indentation(chr_reader& r, std::int64_t indentation);

// A line taken at once is counted, and the indentation of its first piece checked as
// reading the piece would check it.
inline void count_taken_line(chr_reader& r, int indentation, bool steady)
{
    ++r.line_number;
    if (indentation < chr_piece_size) {
        if (steady)
            ++r.indent_run;
        else
            check_indentation(r, indentation);
    }
}

// Where the last piece of a line of length bytes (at least 1) begins in it.
inline std::size_t last_piece_start(std::size_t length)
{
    return (length - 1) / chr_piece_size * chr_piece_size;
}

// After the last piece of a line taken at once (length bytes) has been put in line_buf:
// the reader stands on its last character, its line end read (line_done as read_piece
// leaves it there).
inline void stand_on_last_char(chr_reader& r, std::size_t length, bool line_done)
{
    const std::size_t last = last_piece_start(length);
    r.buf_end = static_cast<int>(length - last);
    r.scan_pos = r.buf_end;
    r.at_line_start = last == 0;
    r.line_done = line_done;
    r.at_line_end = true;
    r.piece_in_text = false;
}

// The same when the line end is still to be read.
inline void stand_at_line_end(chr_reader& r, std::size_t length)
{
    stand_on_last_char(r, length, !read_line_end(r.chr_file));
}

// Copies count bytes sixteen at a time, which for the short lines of a raster is fewer
// steps than a copy of any length takes: up to fifteen bytes after them are read and
// written as well, for a caller whose source and destination both have them.
inline void copy_by_sixteen(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += 16)
        std::memcpy(to + i, from + i, 16);
}

} // namespace chr_reader_detail

// The bytes after room that a line read across the blocks' end must have: its last
// sixteen bytes from either block are copied at once.
inline constexpr std::size_t line_copy_slack = 15;

// The next line, when it begins in the block read and runs on into the next one:
// next_line_ahead gives its first ahead bytes, up to the end of a full block, and they
// hold no line end. The next block is read, and line holds the line's bytes from the
// block before followed by the new block's first reach bytes: as many as most, fewer
// when the block or room (for the line in all) is shorter. A caller that finds the line's
// end in them, a carriage return, a line feed or the byte 26 at line[length] with
// ahead <= length < ahead + reach and none of them from ahead up to there, has the line
// that read_line_across would put together, and the reader stands as it would leave it.
// False, and nothing read, when the line is longer than room already or the reader does
// not stand at it. line has room + line_copy_slack bytes; those after the line's reach
// bytes are left as nothing in particular.
inline bool read_line_start_across(chr_reader& r, const std::uint8_t* first, std::size_t ahead,
                                   std::uint8_t* line, std::size_t room, std::size_t most,
                                   std::size_t& reach)
{
    text_reader& f = r.chr_file;
    if (ahead > room || f.count != text_buf_size || f.index + ahead != text_buf_size)
        return false;
    // The bytes are copied sixteen at a time (copy_by_sixteen): the block's sentinel and
    // slack follow them, and the line has room + line_copy_slack bytes.
    chr_reader_detail::copy_by_sixteen(line, first, ahead);
    read_next_block(f);
    reach = std::min({most, f.count, room - ahead});
    chr_reader_detail::copy_by_sixteen(line + ahead, r.text.data, reach);
    return true;
}
// After read_line_start_across: the line is put together in line, its bytes from the block
// before followed by those up to its line end in the new block; gives its length. 0 when
// the line does not end in the new block or is longer than room: then the block before is
// read back and the reader is where it was.
std::size_t read_line_across(chr_reader& r, std::uint8_t* line, std::size_t ahead,
                             std::size_t room);
// Gives up a line put together by read_line_across, its first ahead bytes from the block
// before: the reader is back where it was.
void unread_line_across(chr_reader& r, std::size_t ahead);
// take_line for a line put together by read_line_across (length bytes, ahead of them from
// the block before, in a buffer of size bytes), all its characters printable and its
// indentation one that passes quietly (steady: steady_indentation holds for it): the reader
// then stands as if it had taken them one by one, on the last character of the line's last
// piece.
inline void take_line_across(chr_reader& r, const std::uint8_t* line, std::size_t size,
                             std::size_t length, std::size_t ahead, int indentation, bool steady)
{
    using namespace chr_reader_detail;
    count_taken_line(r, indentation, steady);
    // The line's last piece of text is its part in the new block, or, when the new block
    // begins with its line end, the rest of the block before.
    text_buffer& t = r.text;
    const std::size_t rest = length - ahead;
    t.piece_start = rest > 0 ? rest : text_buf_size;
    t.piece_end = t.piece_start;
    r.chr_file.index = rest;
    const std::size_t last = last_piece_start(length);
    if (last + piece_copy_size <= size)
        std::memcpy(r.line_buf + 1, line + last, piece_copy_size);
    else
        std::memcpy(r.line_buf + 1, line + last, length - last);
    stand_at_line_end(r, length);
}

// Passes over the next lines, bytes of text looked at ahead (whole lines with their line
// ends, more text after them in the block), each beginning with that indentation, as
// take_line would take them one after the other, when that indentation is the one the
// lines before have kept to (or too deep to be checked): true. False, and nothing read,
// otherwise.
inline bool pass_lines(chr_reader& r, std::size_t bytes, std::int64_t lines, int indentation)
{
    if (indentation < chr_piece_size) {
        if (!steady_indentation(r, indentation))
            return false;
        r.indent_run += lines;
    }
    r.line_number += lines;
    pass_text_ahead(r.chr_file, bytes);
    return true;
}

// pass_lines for lines whose indentation is known to be the steady one (or too deep to be
// checked): they are passed over.
inline void pass_steady_lines(chr_reader& r, std::size_t bytes, std::int64_t lines,
                              int indentation)
{
    if (indentation < chr_piece_size)
        r.indent_run += lines;
    r.line_number += lines;
    pass_text_ahead(r.chr_file, bytes);
}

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
// taken) and at the end of the line. A character in the piece at hand that is neither
// a quote nor a parenthesis is taken here, everything else by next_string_char_at_edge.
bool next_string_char_at_edge(chr_reader& r);
inline bool next_string_char(chr_reader& r)
{
    if (r.scan_pos < r.buf_end) {
        const std::uint8_t c = r.char_to_code[r.line_buf[r.scan_pos + 1]];
        if (c != '\'' && c != '(' && c != ')') {
            ++r.scan_pos;
            r.scan_char = c;
            r.string_byte = c;
            return true;
        }
    }
    return next_string_char_at_edge(r);
}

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

// How many of the characters from first up to end are c, counted from first. Rows are
// mostly long runs of one character: they are counted eight at a time, so up to fifteen
// bytes after end are looked at (and not counted).
inline int count_same_chars(const std::uint8_t* first, const std::uint8_t* end, std::uint8_t c)
{
    const std::uint64_t pattern = c * 0x0101010101010101;
    const std::uint8_t* p = first;
    while (p < end) {
        std::uint64_t differs = eight_bytes(p) ^ pattern;
        if (differs == 0) {
            differs = eight_bytes(p + 8) ^ pattern;
            p += 8;
        }
        if (differs != 0) {
            p += std::countr_zero(differs) / 8;
            break;
        }
        p += 8;
    }
    return static_cast<int>((p < end ? p : end) - first);
}

// How many characters as written, from the one after scan_pos on, are c, within the
// piece at hand.
inline int same_chars_ahead(const chr_reader& r, std::uint8_t c)
{
    return count_same_chars(r.line_buf + r.scan_pos + 1, r.line_buf + r.buf_end + 1, c);
}

// Takes, one after the other as next_hex_byte would, the bytes written as twice the
// digit (00: eight white pixels, FF: eight black ones) that stand in the piece at
// hand with an ordinary character after them; gives their number. For use while no
// bits of a byte are pending.
inline int take_uniform_bytes(chr_reader& r, std::uint8_t digit)
{
    if (r.scan_char != digit)
        return 0;
    // The digits like the first one (taken already) that follow it in the piece, the
    // ones written in upper case counted at once.
    const std::uint8_t* const first = r.line_buf + r.scan_pos + 1;
    const std::uint8_t* const end = r.line_buf + r.buf_end + 1;
    const std::uint8_t* p = first + same_chars_ahead(r, digit);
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

// Takes the characters as written that are c (a blank or an asterisk in a quoted row),
// from the one after scan_pos on, within the piece at hand, as next_string_char would
// one by one; gives their number. scan_char and string_byte are left as they were.
inline int take_same_chars(chr_reader& r, std::uint8_t c)
{
    const int n = same_chars_ahead(r, c);
    r.scan_pos += n;
    return n;
}

// The rest of the current line, the characters after scan_pos up to the line end, when
// all of it is at hand: the last piece of a line in line_buf, or the piece at hand and
// the rest of a line that ends in the text buffer's block. A row written on one line can
// then be taken apart at once.
struct line_rest {
    bool known = false;        // false: the line goes on beyond the block read
    int length = 0;
    // The first in_piece characters are line_buf[first_scan_pos ..], the others the text
    // buffer's bytes from text_index on, read piece by piece later.
    int in_piece = 0;
    int first_scan_pos = 0;
    std::size_t text_index = 0;
    // All of them in one stretch of memory, when they are (else nullptr): in line_buf,
    // or in the text buffer, which still holds the piece at hand.
    const std::uint8_t* chars = nullptr;
};
line_rest rest_of_line(const chr_reader& r);

// Takes the characters of the rest up to and including chars[j], as next_char would one
// by one: the pieces of the line that come before it are read; scan_char is left as it
// was.
void take_rest_up_to(chr_reader& r, const line_rest& rest, int j);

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
