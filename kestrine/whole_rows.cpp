#include "whole_rows.h"

#include <bit>
#include <cstring>

#include "text_reader.h"

using namespace whole_rows_detail;

namespace {

void start_whole_row(whole_row& row, bool hex)
{
    row.hex = hex;
    row.count = 0;
    row.next = 0;
    row.last_end = 0;
}

bool add_run(whole_row& row, std::int32_t start, std::int32_t end)
{
    if (row.count == whole_row_runs)
        return false;
    row.start[row.count] = start;
    row.end[row.count] = end;
    ++row.count;
    return true;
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

} // namespace

// The same for a row on a line looked at in a block, where a line end, the byte 26 or
// another character that is neither a blank nor an asterisk stands at the block's end,
// with room after it for reading sixteen bytes at once: the blanks and asterisks are
// passed sixteen at a time, and they end by then.
int whole_rows_detail::quoted_line_runs(const std::uint8_t* chars, whole_row& row)
{
    constexpr std::uint64_t blanks = 0x2020202020202020;
    constexpr std::uint64_t asterisks = 0x2a2a2a2a2a2a2a2a;
    int count = 0;
    const std::uint8_t* p = chars;
    for (;;) {
        p = pass_same_chars(p, blanks);
        if (*p != '*')
            break;
        const std::uint8_t* const run = p;
        p = pass_same_chars(p + 1, asterisks);
        if (count == whole_row_runs) {
            row.count = count;
            return -1;
        }
        row.start[count] = static_cast<std::int32_t>(run - chars);
        row.end[count] = static_cast<std::int32_t>(p - chars);
        ++count;
    }
    row.count = count;
    return static_cast<int>(p - chars);
}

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
        return hex_row_runs(digits, row) == m;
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
    return look_at_row_line_in(row, first, ahead);
}

bool take_row_line(chr_reader& r, whole_row& row)
{
    const row_line line = look_at_row_line(r, row);
    if (line.length == 0)
        return false;
    start_line_with_piece(r, static_cast<std::size_t>(line.length));
    next_char(r);
    row.rest = rest_of_line(r);
    row.next = 0;
    row.last_end = 0;
    return true;
}
