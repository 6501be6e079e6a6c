#include "whole_rows.h"

#include <bit>
#include <cstring>

#include "text_reader.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

// The pixels of one digit that differ from the colour so far, the leftmost in bit 3 (1
// to 15): the first change of colour is at their first pixel (the count of leading
// zero bits), and after it the pixels that differ from the new colour are those of the
// rest that do not differ from the old one.
constexpr std::uint8_t first_change[16] = {4, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t after_change[16] = {
    0, 0, 1, 0, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};
static_assert([] {
    for (unsigned int x = 1; x < 16; ++x)
        if (after_change[x] != (~x & (7u >> first_change[x])))
            return false;
    return true;
}());

bool add_run(whole_row& row, std::int32_t start, std::int32_t end)
{
    if (row.count == whole_row_runs)
        return false;
    row.start[row.count] = start;
    row.end[row.count] = end;
    ++row.count;
    return true;
}

// The first character from p on that is not the one of which eight_same holds eight,
// read sixteen characters at a time: the caller knows that there is one before the end
// of what may be read that way.
inline const std::uint8_t* pass_same_chars(const std::uint8_t* p, std::uint64_t eight_same)
{
    while (eight_bytes(p) == eight_same) {
        if (eight_bytes(p + 8) != eight_same) {
            p += 8;
            break;
        }
        p += 16;
    }
    return p + static_cast<unsigned int>(std::countr_zero(eight_bytes(p) ^ eight_same)) / 8;
}

// A digit's step, for the colour so far and the character read: the first change of
// colour in its pixels (0 to 3, or 4 for none: step_none) times 16, plus the pixels
// after it that differ from the new colour; step_end for a character that is not a
// digit. The steps after white are at the character, those after black 256 further on,
// and those of the pixels that differ from the colour so far (0 to 15) 512 further on.
// The digits are those of the reader's hex_digit (chr_reader.cpp): 0 to 9 and A to F in
// either case.
constexpr unsigned int step_end = 0x80;
constexpr unsigned int step_none = 0x40;
constexpr int after_black = 256;
constexpr int after_pixels = 512;
constexpr auto digit_steps = [] {
    struct steps {
        std::uint8_t at[after_pixels + 16];
    } s{};
    for (int c = 0; c < 256; ++c) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        s.at[c] = d < 0 ? step_end : static_cast<std::uint8_t>(16 * first_change[d] + after_change[d]);
        s.at[after_black + c] =
            d < 0 ? step_end
                  : static_cast<std::uint8_t>(16 * first_change[d ^ 15] + after_change[d ^ 15]);
    }
    for (int x = 0; x < 16; ++x)
        s.at[after_pixels + x] = static_cast<std::uint8_t>(16 * first_change[x] + after_change[x]);
    return s;
}();

// The black runs of the hexadecimal digits from chars on, each digit four pixels, up
// to the first character that is not a digit: gives the number of digits, or -1 when
// the runs are too many. Rows are looked at where a line end or the byte 26 follows them
// (with room after it for reading sixteen bytes at once), so the digits end by then. A
// row is mostly long stretches of 0 (four white pixels) and F (four black ones), which
// are passed sixteen digits at a time; each black run is found from its first digit
// that is not 0 to its first digit that is not F, the colour changes within a digit
// from its step.
inline int hex_row_runs(const std::uint8_t* chars, whole_row& row)
{
    constexpr std::uint64_t white_digits = 0x3030303030303030;  // "00000000"
    constexpr std::uint64_t black_digits = 0x4646464646464646;  // "FFFFFFFF"
    const std::uint8_t* const steps = digit_steps.at;
    int count = 0;
    const std::uint8_t* p = chars;
    for (;;) {
        // White up to the digit where a black run starts (not 0, so not all white).
        p = pass_same_chars(p, white_digits);
        unsigned int step = steps[*p];
        if (step == step_end)
            break;
        std::int32_t column = static_cast<std::int32_t>(4 * (p - chars));
        std::int32_t start = column + static_cast<std::int32_t>(step >> 4);
        step = steps[after_pixels + (step & 15)];
        for (;;) {
            while (step == step_none) {
                // Black to the end of the digit: on up to one that is not F.
                p = pass_same_chars(p + 1, black_digits);
                step = steps[after_black + *p];
                column = static_cast<std::int32_t>(4 * (p - chars));
                if (step == step_end) {
                    // The end of the digits ends the black run.
                    if (count == whole_row_runs) {
                        row.count = count;
                        return -1;
                    }
                    row.start[count] = start;
                    row.end[count] = column;
                    row.count = count + 1;
                    return static_cast<int>(p - chars);
                }
            }
            if (count == whole_row_runs) {
                row.count = count;
                return -1;
            }
            row.start[count] = start;
            row.end[count] = column + static_cast<std::int32_t>(step >> 4);
            ++count;
            // A black run that starts after this one's end within the digit.
            if ((step & 15) == 0)
                break;
            step = steps[after_pixels + (step & 15)];
            start = column + static_cast<std::int32_t>(step >> 4);
            step = steps[after_pixels + (step & 15)];
        }
        ++p;
    }
    row.count = count;
    return static_cast<int>(p - chars);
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

// The same for a row on a line looked at in a block, where a line end, the byte 26 or
// another character that is neither a blank nor an asterisk stands at the block's end,
// with room after it for reading sixteen bytes at once: the blanks and asterisks are
// passed sixteen at a time, and they end by then.
int quoted_line_runs(const std::uint8_t* chars, whole_row& row)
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
        row.digits = hex_row_runs(chars, row);
        if (row.digits <= 0) {
            line.runs_on = *block_end == carriage_return && row.digits == limit;
            return line;
        }
        length = indentation + 1 + row.digits;
    } else if (first[indentation] == '\'') {
        start_whole_row(row, false);
        const int k = quoted_line_runs(chars, row);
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
