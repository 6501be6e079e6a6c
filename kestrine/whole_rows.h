// Rows of a raster list taken apart at once. Lumbrel writes a raster's rows one to a
// line: a hexadecimal row whose digits go on to the line end, or a quoted row of
// blanks and asterisks closed at the line end. Such a row is taken apart in one pass
// over its characters, its black runs kept in a whole_row; the raster list hands them
// out one by one, moving the reader each time to where reading the row character by
// character would have left it, or merges them at once when nothing can be reported
// on the way (raster_lists.cpp).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chr_reader.h"
#include "text_reader.h"

inline constexpr int whole_row_runs = 256;  // a row with more black runs is read as usual

struct whole_row {
    line_rest rest;          // the row's characters after its H or its opening quote
    // The rest put together when it is not in one place (its start in line_buf, the
    // others in the text buffer), with room for the longest and for reading it sixteen
    // characters at a time.
    std::uint8_t joined[chr_piece_size + text_buf_size + 16];
    bool hex = false;
    int digits = 0;          // hexadecimal: the digits, which are the whole rest
    int count = 0;           // black runs
    int next = 0;            // the next one to hand out
    std::int32_t last_end = 0;
    // Black runs, columns counted from the row's start; a run ends before column end.
    std::int32_t start[whole_row_runs];
    std::int32_t end[whole_row_runs];
};

// Whether the length bytes at line are those at last, a row line merged before. Rows of
// a raster that differ mostly differ near the ends of their lines, where a row's edge
// moves, so the last eight bytes are looked at first.
inline bool same_row_line(const std::uint8_t* line, const std::uint8_t* last, std::size_t length)
{
    if (length >= 8 && eight_bytes(line + length - 8) != eight_bytes(last + length - 8))
        return false;
    return std::memcmp(line, last, length) == 0;
}

// What look_at_row_line_in takes a line apart with.
namespace whole_rows_detail {

inline constexpr std::uint8_t carriage_return = 13;
inline constexpr std::uint8_t line_feed = 10;

// The pixels of one digit that differ from the colour so far, the leftmost in bit 3 (1
// to 15): the first change of colour is at their first pixel (the count of leading
// zero bits), and after it the pixels that differ from the new colour are those of the
// rest that do not differ from the old one.
inline constexpr std::uint8_t first_change[16] = {4, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t after_change[16] = {
    0, 0, 1, 0, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};
static_assert([] {
    for (unsigned int x = 1; x < 16; ++x)
        if (after_change[x] != (~x & (7u >> first_change[x])))
            return false;
    return true;
}());

// The first character from p on that is not the one of which eight_same holds eight,
// read sixteen characters at a time: the caller knows that there is one before the end
// of what may be read that way (sixteen bytes from it on may be read).
inline const std::uint8_t* pass_same_chars(const std::uint8_t* p, std::uint64_t eight_same)
{
#if defined(__SSE2__)
    // The sixteen at once, compared in one: the scans keep fewer words at hand.
    const __m128i same = _mm_set1_epi64x(static_cast<long long>(eight_same));
    for (;;) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned int differ =
            static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, same))) ^ 0xffffu;
        if (differ != 0)
            return p + std::countr_zero(differ);
        p += 16;
    }
#else
    while (eight_bytes(p) == eight_same) {
        if (eight_bytes(p + 8) != eight_same) {
            p += 8;
            break;
        }
        p += 16;
    }
    return p + static_cast<unsigned int>(std::countr_zero(eight_bytes(p) ^ eight_same)) / 8;
#endif
}

// A digit's step, for the colour so far and the character read: the first change of
// colour in its pixels (0 to 3, or 4 for none: step_none) times 16, plus the pixels
// after it that differ from the new colour; step_end for a character that is not a
// digit. The steps after white are at the character, those after black 256 further on,
// and those of the pixels that differ from the colour so far (0 to 15) 512 further on.
// The digits are those of the reader's hex_digit (chr_reader.cpp): 0 to 9 and A to F in
// either case.
inline constexpr unsigned int step_end = 0x80;
inline constexpr unsigned int step_none = 0x40;
inline constexpr int after_black = 256;
inline constexpr int after_pixels = 512;
inline constexpr auto digit_steps = [] {
    struct steps {
        std::uint8_t at[after_pixels + 16];
    } s{};
    for (int c = 0; c < 256; ++c) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        s.at[c] =
            d < 0 ? step_end : static_cast<std::uint8_t>(16 * first_change[d] + after_change[d]);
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
inline int indentation_of(const std::uint8_t* first)
{
    constexpr std::uint64_t blanks = 0x2020202020202020;
    // Mostly fewer than eight.
    const std::uint64_t differs = eight_bytes(first) ^ blanks;
    if (differs != 0)
        return std::countr_zero(differs) / 8;
    const std::uint8_t* p = first;
    for (;;) {
        p += 8;
        const std::uint64_t differ = eight_bytes(p) ^ blanks;
        if (differ != 0)
            return static_cast<int>(p - first) + std::countr_zero(differ) / 8;
    }
}

// The black runs of the blanks and asterisks of a quoted row looked at in a block.
int quoted_line_runs(const std::uint8_t* chars, whole_row& row);

} // namespace whole_rows_detail

// Takes the row after its H (scan_char 'H') or its opening quote apart at once, when it
// fills the rest of its line: true, and the reader has not moved; false when the row is
// to be read one character at a time.
bool take_whole_row(chr_reader& r, whole_row& row, bool hex);

// A row on a line of its own, looked at ahead, when the reader has taken the last
// character of its line: the next line, in the block of text read, is a hexadecimal row
// or a quoted row of blanks and asterisks after its indentation, and ends right after
// the row (at a line end, or at the end of the text). Its runs are taken apart into row
// in one pass over the line's text, which finds the line end on the way (row's hex and
// runs: take_row_line starts handing them out). The line's
// length, 0 for any other line (and then nothing is read). A line whose first bytes, up to
// the end of a full block, may begin a row line is said to run on: it is to be looked at
// again once the next block is read (read_line_across); its indentation is given, or -1
// when the blanks go on to the block's end.
struct row_line {
    int length = 0;
    int indentation = 0;
    bool runs_on = false;
};
row_line look_at_row_line(const chr_reader& r, whole_row& row);
// The same, first pointing at the line's first byte in the block when it is a row line.
row_line look_at_row_line(const chr_reader& r, whole_row& row, const std::uint8_t*& first);
// The same for a line further on in the block: first is its first byte, ahead the bytes
// of the block from there. (Here, so that the merge of row lines has it without a call
// for each line.)
inline row_line look_at_row_line_in(whole_row& row, const std::uint8_t* first,
                                    std::size_t ahead)
{
    using namespace whole_rows_detail;
    row_line line;
    if (ahead == 0)
        return line;
    const int available = static_cast<int>(ahead);
    // The sentinel after a full block (first[available]): a line up to there runs on into
    // the next one. The byte after the bytes ahead (that sentinel, the byte 26 after the
    // text, or a line end or 0 after a line put together) is neither an H nor a quote.
    const int indentation = indentation_of(first);
    line.indentation = indentation;
    // The row's characters begin after its H or opening quote, at first[indentation + 1].
    int length = 0;
    // The H in either case (the letters that next_char gives as H).
    if ((first[indentation] | 0x20) == 'h') {
        row.hex = true;
        const int digits = hex_row_runs(first + indentation + 1, row);
        row.digits = digits;
        if (digits <= 0) {
            line.runs_on =
                first[available] == carriage_return && indentation + 1 + digits == available;
            return line;
        }
        length = indentation + 1 + digits;
    } else if (first[indentation] == '\'') {
        row.hex = false;
        const int k = quoted_line_runs(first + indentation + 1, row);
        if (k < 0 || indentation + 1 + k == available || first[indentation + 1 + k] != '\'') {
            line.runs_on =
                first[available] == carriage_return && indentation + 1 + k == available;
            return line;
        }
        length = indentation + 1 + k + 1;
    } else {
        if (indentation == available) {
            // Blanks up to the block's end: the indentation is not known yet.
            line.runs_on = first[available] == carriage_return;
            line.indentation = -1;
        }
        return line;
    }
    // The line must end here, within the block (or at the end of the text).
    // (Mostly a line feed within the block, which is looked at first.)
    const std::uint8_t after = first[length];
    if (after != line_feed || length == available) {
        constexpr std::uint32_t line_ends =
            1u << carriage_return | 1u << line_feed | 1u << text_end_byte;
        if (after >= 32 || (line_ends >> after & 1) == 0 ||
            (length == available && after != text_end_byte)) {
            line.runs_on = first[available] == carriage_return && length == available;
            return line;
        }
    }
    line.length = length;
    return line;
}

// The next line as a whole row, when it is a row line: then the line is read (as
// next_char would, up to the row's H or opening quote) and true. False, and nothing
// read, for any other line.
bool take_row_line(chr_reader& r, whole_row& row);
