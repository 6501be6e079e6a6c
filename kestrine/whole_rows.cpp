#include "whole_rows.h"

#include <bit>
#include <cstring>

#include "text_reader.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

// Leading zero bits of a 4-bit value (the pixels of one digit, the leftmost in the
// highest bit), for 1 to 15.
constexpr std::int8_t leading_white[16] = {4, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

bool add_run(whole_row& row, std::int32_t start, std::int32_t end)
{
    if (row.count == whole_row_runs)
        return false;
    row.start[row.count] = start;
    row.end[row.count] = end;
    ++row.count;
    return true;
}

// The black runs of the hexadecimal digits from chars on, each digit four pixels, up
// to the first character that is not a digit: gives the number of digits, or -1 when
// the runs are too many. Rows are looked at where a line end or the byte 26 follows them
// (with room after it for reading sixteen bytes at once), so the digits end by then. A
// row is mostly long stretches of 0 (four white pixels) and F (four black ones), which
// are passed sixteen digits at a time; the colour changes within a digit are found from
// its bits.
int hex_row_runs(const chr_reader& r, const std::uint8_t* chars, whole_row& row)
{
    constexpr std::uint64_t white_digits = 0x3030303030303030;  // "00000000"
    constexpr std::uint64_t black_digits = 0x4646464646464646;  // "FFFFFFFF"
    const std::uint8_t* p = chars;
    std::uint64_t same = white_digits;  // the digits of the current colour all through
    int other_mask = 0;                 // 15 in black: the pixels of a digit that differ
    std::int32_t start = 0;
    for (;;) {
        // The digits of the current colour all through, sixteen at a time, up to the
        // first other character.
        for (;;) {
            const std::uint64_t differs = eight_bytes(p) ^ same;
            const std::uint64_t further = eight_bytes(p + 8) ^ same;
            if (differs != 0) {
                p += std::countr_zero(differs) / 8;
                break;
            }
            if (further != 0) {
                p += 8 + std::countr_zero(further) / 8;
                break;
            }
            p += 16;
        }
        const int d = r.hex_digit[*p];
        const std::int32_t column = static_cast<std::int32_t>(4 * (p - chars));
        if (d < 0) {
            // The end of the digits ends a black run.
            if (other_mask != 0 && !add_run(row, start, column))
                return -1;
            return static_cast<int>(p - chars);
        }
        // The pixels of the digit that differ from the colour so far, the leftmost in
        // bit 3: each change of colour, from left to right.
        int other = d ^ other_mask;
        while (other != 0) {
            const int at = leading_white[other];
            if (other_mask != 0) {
                if (!add_run(row, start, column + at))
                    return -1;
            } else {
                start = column + at;
            }
            other_mask ^= 15;
            other = ~other & (7 >> at);
        }
        same = other_mask != 0 ? black_digits : white_digits;
        ++p;
    }
}

// How many blanks begin the line at first, which has a line end or the byte 26 after it.
int indentation_of(const std::uint8_t* first)
{
    constexpr std::uint64_t blanks = 0x2020202020202020;
    const std::uint8_t* p = first;
    for (;;) {
        const std::uint64_t differs = eight_bytes(p) ^ blanks;
        if (differs != 0)
            return static_cast<int>(p - first) + std::countr_zero(differs) / 8;
        p += 8;
    }
}

// The black runs of the blanks and asterisks from chars on, one column each, up to the
// first other character, at most limit of them: gives the number of characters, or -1
// when the runs are too many.
int quoted_row_runs(const std::uint8_t* chars, int limit, whole_row& row)
{
    int k = 0;
    const std::uint8_t* const end = chars + limit;
    for (;;) {
        k += count_same_chars(chars + k, end, ' ');
        if (k == limit || chars[k] != '*')
            return k;
        const int start = k;
        k += count_same_chars(chars + k, end, '*');
        if (!add_run(row, start, k))
            return -1;
    }
}

void start_whole_row(whole_row& row, bool hex)
{
    row.hex = hex;
    row.count = 0;
    row.next = 0;
    row.last_end = 0;
}

} // namespace

bool take_whole_row(chr_reader& r, whole_row& row, bool hex)
{
    row.rest = rest_of_line(r);
    if (!row.rest.known || row.rest.length == 0)
        return false;
    const std::size_t in_piece = static_cast<std::size_t>(row.rest.in_piece);
    const std::size_t length = static_cast<std::size_t>(row.rest.length);
    if (row.rest.chars == nullptr) {
        // The piece at hand came from two blocks of text: its part of the row is put
        // before the rest, which lies in the block read now.
        std::memcpy(row.joined, r.line_buf + row.rest.first_scan_pos, in_piece);
        std::memcpy(row.joined + in_piece, r.text.data + row.rest.text_index,
                    length - in_piece);
        row.rest.chars = row.joined;
    }
    const std::uint8_t* const chars = row.rest.chars;
    const int m = row.rest.length;
    start_whole_row(row, hex);
    if (hex) {
        row.digits = m;
        // The digits are looked at ended by a line end: those in line_buf, where
        // anything may follow them, in a copy.
        const std::uint8_t* digits = chars;
        if (chars == r.line_buf + row.rest.first_scan_pos) {
            std::memcpy(row.joined, chars, length);
            digits = row.joined;
        }
        if (digits == row.joined)
            row.joined[length] = carriage_return;
        return hex_row_runs(r, digits, row) == m;
    }
    return chars[m - 1] == '\'' && quoted_row_runs(chars, m - 1, row) == m - 1;
}

row_line look_at_row_line(const chr_reader& r, whole_row& row)
{
    const std::uint8_t* first = nullptr;
    return look_at_row_line(r, row, first);
}

row_line look_at_row_line(const chr_reader& r, whole_row& row, const std::uint8_t*& first)
{
    const std::size_t ahead = next_line_ahead(r, first);
    return look_at_row_line_in(r, row, first, ahead);
}

row_line look_at_row_line_in(const chr_reader& r, whole_row& row, const std::uint8_t* first,
                             std::size_t ahead)
{
    row_line line;
    if (ahead == 0)
        return line;
    const int available = static_cast<int>(ahead);
    // The sentinel after a full block: a line up to there runs on into the next one.
    const std::uint8_t* const block_end = first + available;
    const int indentation = indentation_of(first);
    if (indentation == available) {
        // Blanks up to the block's end: the indentation is not known yet.
        line.runs_on = *block_end == carriage_return;
        line.indentation = -1;
        return line;
    }
    line.indentation = indentation;
    const std::uint8_t* const chars = first + indentation + 1;
    const int limit = available - indentation - 1;
    int length = 0;
    if (r.scan_code[first[indentation]] == 'H') {
        start_whole_row(row, true);
        row.digits = hex_row_runs(r, chars, row);
        if (row.digits <= 0) {
            line.runs_on = *block_end == carriage_return && row.digits == limit;
            return line;
        }
        length = indentation + 1 + row.digits;
    } else if (first[indentation] == '\'') {
        start_whole_row(row, false);
        const int k = quoted_row_runs(chars, limit, row);
        if (k < 0 || k == limit || chars[k] != '\'') {
            line.runs_on = *block_end == carriage_return && k == limit;
            return line;
        }
        length = indentation + 1 + k + 1;
    } else {
        return line;
    }
    // The line must end here, within the block (or at the end of the text).
    const std::uint8_t after = first[length];
    if ((after != carriage_return && after != line_feed && after != text_end_byte) ||
        (length == available && after != text_end_byte)) {
        line.runs_on = *block_end == carriage_return && length == available;
        return line;
    }
    line.length = length;
    return line;
}

bool take_row_line(chr_reader& r, whole_row& row)
{
    const row_line line = look_at_row_line(r, row);
    if (line.length == 0)
        return false;
    start_line_with_piece(r, static_cast<std::size_t>(line.length));
    next_char(r);
    row.rest = rest_of_line(r);
    return true;
}
