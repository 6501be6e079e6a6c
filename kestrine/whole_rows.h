// Rows of a raster list taken apart at once. Lumbrel writes a raster's rows one to a
// line: a hexadecimal row whose digits go on to the line end, or a quoted row of
// blanks and asterisks closed at the line end. Such a row is taken apart in one pass
// over its characters, its black runs kept in a whole_row; the raster list hands them
// out one by one, moving the reader each time to where reading the row character by
// character would have left it, or merges them at once when nothing can be reported
// on the way (raster_lists.cpp).
#pragma once

#include <cstdint>
#include <cstring>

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

// Takes the row after its H (scan_char 'H') or its opening quote apart at once, when it
// fills the rest of its line: true, and the reader has not moved; false when the row is
// to be read one character at a time.
bool take_whole_row(chr_reader& r, whole_row& row, bool hex);

// A row on a line of its own, looked at ahead, when the reader has taken the last
// character of its line: the next line, in the block of text read, is a hexadecimal row
// or a quoted row of blanks and asterisks after its indentation, and ends right after
// the row (at a line end, or at the end of the text). Its runs are taken apart into row
// in one pass over the line's text, which finds the line end on the way. The line's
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
// of the block from there.
row_line look_at_row_line_in(const chr_reader& r, whole_row& row, const std::uint8_t* first,
                             std::size_t ahead);

// The next line as a whole row, when it is a row line: then the line is read (as
// next_char would, up to the row's H or opening quote) and true. False, and nothing
// read, for any other line.
bool take_row_line(chr_reader& r, whole_row& row);
