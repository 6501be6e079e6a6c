#include "chr_reader.h"

#include <algorithm>
#include <cstring>

#include "terminal.h"

using chr_reader_detail::check_indentation;
using chr_reader_detail::count_taken_line;
using chr_reader_detail::last_piece_start;
using chr_reader_detail::piece_copy_size;
using chr_reader_detail::stand_at_line_end;
using chr_reader_detail::stand_on_last_char;

namespace {

bool is_paren(std::uint8_t c)
{
    return c == '(' || c == ')';
}

std::uint8_t upper_case(std::uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// The character after a hexadecimal digit; the end of the line ends the digits.
void next_hex_char(chr_reader& r)
{
    if (r.scan_pos == r.buf_end && r.at_line_end)
        r.scan_char = ' ';
    else
        next_char(r);
}

} // namespace

// Lines are indented by a fixed number of blanks per open list; a change after at
// least ten consistent lines is worth a warning. Blank lines are not looked at.
void chr_reader_detail::check_indentation(chr_reader& r, std::int64_t indentation)
{
    if (r.paren_level == 0) {
        if (indentation == 0) {
            ++r.indent_run;
        } else {
            if (r.indent_run >= indent_warning_run)
                scan_error(r, "Warning: Indented line occurred at level zero");
            r.indent_run = 0;
            r.indent_step = 0;
        }
    } else if (r.indent_step == 0) {
        if (indentation % r.paren_level == 0) {
            r.indent_step = indentation / r.paren_level;
            r.indent_run = 1;
        } else {
            r.indent_run = 0;
        }
    } else if (indentation == r.indent_step * r.paren_level) {
        ++r.indent_run;
    } else {
        if (r.indent_run >= indent_warning_run)
            scan_error(r, "Warning: Inconsistent indentation; you are at parenthesis level " +
                              std::to_string(r.paren_level));
        r.indent_run = 0;
        r.indent_step = 0;
    }
}

void build_char_to_code(chr_reader& r)
{
    for (int b = 0; b < 256; ++b) {
        r.char_to_code[b] = b >= 32 && b <= 126 ? static_cast<std::uint8_t>(b) : illegal_code;
        r.scan_code[b] = upper_case(r.char_to_code[b]);
        const std::uint8_t c = r.scan_code[b];
        r.hex_digit[b] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                         : -1);
    }
}

namespace {

// fill_line_buf once the line's first piece has been read (at the line's start) or not
// (for a further piece of the line).
void fill_from_piece(chr_reader& r)
{
    if (text_at_end(r.chr_file)) {
        r.buf_end = 1;
        r.line_buf[1] = ')';
        r.at_line_end = false;
        r.input_ended = true;
        r.piece_in_text = false;
        return;
    }
    text_buffer& t = r.text;
    bool read_on = false;  // a piece of the text was read after a copy
    while (r.buf_end < chr_piece_size && !r.line_done) {
        const std::size_t n = std::min(static_cast<std::size_t>(chr_piece_size - r.buf_end),
                                       t.piece_end - t.piece_start);
        // Most pieces are copied whole, in a copy of fixed size, which both buffers have
        // the room for; the bytes after the piece mean nothing.
        if (r.buf_end == 0 && t.piece_start + piece_copy_size <= sizeof t.data)
            std::memcpy(r.line_buf + 1, t.data + t.piece_start, piece_copy_size);
        else
            std::memcpy(r.line_buf + r.buf_end + 1, t.data + t.piece_start, n);
        r.buf_end += static_cast<int>(n);
        t.piece_start += n;
        if (t.piece_start >= t.piece_end) {
            r.line_done = !read_piece(r.chr_file);
            read_on = true;
        }
    }
    r.at_line_end = r.line_done;
    r.piece_in_text = !read_on && !r.line_done;
    if (r.at_line_start) {
        r.scan_pos = same_chars_ahead(r, ' ');
        if (r.scan_pos < r.buf_end)
            check_indentation(r, r.scan_pos);
    }
}

} // namespace

void fill_line_buf(chr_reader& r)
{
    r.at_line_start = r.at_line_end;
    r.buf_end = 0;
    r.scan_pos = 0;
    if (r.at_line_start) {
        r.line_done = !read_piece(r.chr_file);
        ++r.line_number;
    }
    fill_from_piece(r);
}

namespace {

// The last piece of a line taken at once (length bytes from start in the block) put in
// line_buf, the text's piece taken to the line's end.
void take_last_piece(chr_reader& r, std::size_t start, std::size_t length)
{
    text_buffer& t = r.text;
    const std::size_t last = last_piece_start(length);
    const std::uint8_t* const from = t.data + start + last;
    if (start + last + piece_copy_size <= sizeof t.data)
        std::memcpy(r.line_buf + 1, from, piece_copy_size);
    else
        std::memcpy(r.line_buf + 1, from, length - last);
    t.piece_start = start + length;
    t.piece_end = start + length;
}

} // namespace

bool take_line(chr_reader& r, std::size_t length, int indentation)
{
    // The first piece's indentation is checked as the line is read; mostly it is as
    // consistent as the lines before.
    const bool steady = steady_indentation(r, indentation);
    if (indentation < chr_piece_size && !steady && indentation_warns(r, indentation))
        return false;
    count_taken_line(r, indentation, steady);
    read_piece_to(r.chr_file, length);
    take_last_piece(r, r.text.piece_start, length);
    stand_at_line_end(r, length);
    return true;
}

void stand_after_passed_line(chr_reader& r, std::size_t start, std::size_t length)
{
    take_last_piece(r, start, length);
    // Its line end has been passed over, more text after it in the block.
    stand_on_last_char(r, length, true);
}

std::size_t read_line_across(chr_reader& r, std::uint8_t* line, std::size_t ahead,
                             std::size_t room)
{
    text_reader& f = r.chr_file;
    const std::size_t rest = first_piece_length(f);
    if ((rest == text_buf_size && f.count == text_buf_size) || ahead + rest > room) {
        read_block_back(f, text_buf_size - ahead);
        return 0;
    }
    std::memcpy(line + ahead, r.text.data, rest);
    return ahead + rest;
}

void unread_line_across(chr_reader& r, std::size_t ahead)
{
    read_block_back(r.chr_file, text_buf_size - ahead);
}

void start_line_with_piece(chr_reader& r, std::size_t length)
{
    r.at_line_start = true;
    r.buf_end = 0;
    r.scan_pos = 0;
    read_piece_to(r.chr_file, length);
    r.line_done = false;
    ++r.line_number;
    fill_from_piece(r);
}

line_rest rest_of_line(const chr_reader& r)
{
    line_rest rest;
    rest.in_piece = r.buf_end - r.scan_pos;
    rest.first_scan_pos = r.scan_pos + 1;
    if (r.at_line_end) {
        rest.known = true;
        rest.length = rest.in_piece;
        rest.chars = r.line_buf + r.scan_pos + 1;
        return rest;
    }
    // The line goes on in the text buffer: all of it is at hand when it ends in the
    // block read (at a line end, or at the end of a last, short block).
    const text_buffer& t = r.text;
    const text_reader& f = r.chr_file;
    if (r.input_ended || (t.piece_end >= f.count && f.count == text_buf_size))
        return rest;
    rest.known = true;
    rest.text_index = t.piece_start;
    rest.length = rest.in_piece + static_cast<int>(t.piece_end - t.piece_start);
    if (r.piece_in_text)
        rest.chars = t.data + t.piece_start - rest.in_piece;
    return rest;
}

void take_rest_up_to(chr_reader& r, const line_rest& rest, int j)
{
    if (j < rest.in_piece) {
        r.scan_pos = rest.first_scan_pos + j;
        return;
    }
    const std::size_t index = rest.text_index + static_cast<std::size_t>(j - rest.in_piece);
    const text_buffer& t = r.text;
    while (index >= t.piece_start && !r.at_line_end)
        fill_line_buf(r);
    const std::size_t piece_first = t.piece_start - static_cast<std::size_t>(r.buf_end);
    r.scan_pos = static_cast<int>(index - piece_first) + 1;
}

void next_char_at_edge(chr_reader& r)
{
    while (r.scan_pos == r.buf_end)
        fill_line_buf(r);
    std::uint8_t c = r.scan_code[r.line_buf[++r.scan_pos]];
    if (c == illegal_code) {
        scan_error(r, "Illegal character in the file");
        c = '?';
    } else if (is_paren(c)) {
        --r.scan_pos;
    }
    r.scan_char = c;
}

void next_name_char(chr_reader& r)
{
    while (r.scan_pos == r.buf_end && !r.at_line_end)
        fill_line_buf(r);
    if (r.scan_pos == r.buf_end) {
        r.scan_char = ' ';
        return;
    }
    std::uint8_t c = r.scan_code[r.line_buf[r.scan_pos + 1]];
    if (c >= 'A' && c <= 'Z') {
        ++r.scan_pos;
        r.scan_char = c;
    } else {
        r.scan_char = ' ';
    }
}

bool next_string_char_at_edge(chr_reader& r)
{
    while (r.scan_pos == r.buf_end && !r.at_line_end)
        fill_line_buf(r);
    if (r.scan_pos == r.buf_end) {
        r.string_byte = '?';
        r.scan_char = ' ';
        return false;
    }
    std::uint8_t c = r.char_to_code[r.line_buf[r.scan_pos + 1]];
    r.scan_char = c;
    r.string_byte = c;
    if (is_paren(c))
        return false;
    ++r.scan_pos;
    if (c != '\'')
        return true;
    // A quote: a second one right after it stands for one quote, anything else
    // makes it the closing quote.
    while (r.scan_pos == r.buf_end && !r.at_line_end)
        fill_line_buf(r);
    if (r.scan_pos < r.buf_end && r.char_to_code[r.line_buf[r.scan_pos + 1]] == '\'') {
        ++r.scan_pos;
        return true;
    }
    return false;
}

bool next_hex_byte_at_edge(chr_reader& r)
{
    int d = r.hex_digit[r.scan_char];
    if (d < 0) {
        if (r.scan_char != ' ' && !is_paren(r.scan_char))
            untake_char(r);
        return false;
    }
    int v = 16 * d;
    next_hex_char(r);
    if (r.scan_char != ' ' && !is_paren(r.scan_char)) {
        d = r.hex_digit[r.scan_char];
        if (d >= 0) {
            v += d;
            next_hex_char(r);
        } else {
            scan_error(r, "You need a hexadecimal digit here");
            skip_to_parenthesis(r);
        }
    }
    r.string_byte = static_cast<std::uint8_t>(v);
    return true;
}

void skip_to_parenthesis(chr_reader& r)
{
    while (!is_paren(r.scan_char))
        next_char(r);
}

void skip_to_close(chr_reader& r)
{
    const std::int64_t level = r.paren_level;
    while (r.paren_level >= level) {
        while (r.scan_pos == r.buf_end)
            fill_line_buf(r);
        std::uint8_t c = r.line_buf[++r.scan_pos];
        if (c == ')')
            --r.paren_level;
        else if (c == '(')
            ++r.paren_level;
    }
    if (r.input_ended)
        scan_error(r, "File ended unexpectedly: No closing \")\"");
    r.scan_char = ' ';
}

void finish_item(chr_reader& r)
{
    while (r.scan_char == ' ')
        next_char(r);
    if (r.scan_char != ')')
        scan_error(r, "Junk after property value will be ignored");
    skip_to_close(r);
}

void skip_junk(chr_reader& r)
{
    scan_error(r, "There's junk here that is not in parentheses");
    do
        next_char(r);
    while (!is_paren(r.scan_char));
}

void scan_error(chr_reader& r, std::string_view message)
{
    progress_break(r.progress);
    term_write(message);
    report_position(r);
}

void report_position(chr_reader& r)
{
    term_line(" (line " + std::to_string(r.line_number) + ").");
    const char* line = reinterpret_cast<const char*>(r.line_buf + 1);
    std::string text;
    if (!r.at_line_start)
        text += "...";
    text.append(line, static_cast<std::size_t>(r.scan_pos));
    text += ' ';
    term_line(text);
    text.clear();
    if (!r.at_line_start)
        text += "   ";
    text.append(static_cast<std::size_t>(r.scan_pos), ' ');
    text.append(line + r.scan_pos, static_cast<std::size_t>(r.buf_end - r.scan_pos));
    text += r.at_line_end ? " " : "...";
    term_line(text);
    r.progress.count = 0;
}
