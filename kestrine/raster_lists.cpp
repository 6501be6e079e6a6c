#include "raster_lists.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "kestrine.h"
#include "whole_rows.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Cells that must lie between the end of the merged raster and the cell from which
// the old raster's current row group is read again, before a run is added.
constexpr std::int64_t merge_margin = 5;

constexpr std::int64_t endless = std::numeric_limits<std::int64_t>::max();

// A stream of rows, one item at a time: a black run (columns a up to b, counted from
// the end of the previous black run of the row, the first run from the row's start),
// the end of a row, or the end of the stream (which also ends a row under way).
enum class item_kind : std::uint8_t { black_run, row_end, stream_end };

struct row_item {
    item_kind kind = item_kind::stream_end;
    std::int64_t a = 0;
    std::int64_t b = 0;
};

constexpr row_item end_of_row{item_kind::row_end, 0, 0};
constexpr row_item end_of_stream{item_kind::stream_end, 0, 0};

// Row groups read back from the store's cells: the old raster (lifted out of the way)
// or the saved raster.
struct cell_rows {
    const std::int32_t* cells = nullptr;
    std::int32_t group = 0;          // the header of the group being read
    std::int32_t pos = 0;            // the next cell
    std::int64_t rows_after = 0;     // rows of the group after the one being read
    std::int64_t white_before = 0;   // white rows before the first group
    std::int64_t shift = 0;          // added to the first pair of every row
    bool first_pair = true;
    bool ended = true;
    std::int64_t repeats = 0;        // after a row end: the rows that follow alike
    // The group whose pairs were counted last (-1: none), as look_at_old_row needs them
    // for every row of it: the cell after its last pair, its pairs and its end column.
    std::int32_t walked = -1;
    std::int32_t walked_end = 0;
    std::int64_t walked_pairs = 0;
    std::int64_t walked_columns = 0;
};

void enter_group(cell_rows& s, std::int32_t cell)
{
    std::int32_t header = s.cells[cell];
    if (header == -1) {
        s.ended = true;
        return;
    }
    s.group = cell;
    s.rows_after = -static_cast<std::int64_t>(header) - 2;
    s.pos = cell + 1;
}

void start_cell_rows(cell_rows& s, const std::int32_t* cells, std::int32_t first_header,
                     std::int64_t white_before, std::int64_t shift)
{
    s.cells = cells;
    s.white_before = white_before;
    s.shift = shift;
    s.first_pair = true;
    s.ended = false;
    s.walked = -1;
    enter_group(s, first_header);
}

row_item next_cell_item(cell_rows& s)
{
    if (s.white_before > 0) {
        s.repeats = --s.white_before;
        return end_of_row;
    }
    if (s.ended)
        return end_of_stream;
    const std::int32_t c = s.cells[s.pos];
    if (c >= 0) {
        row_item run{item_kind::black_run, c, s.cells[s.pos + 1]};
        if (s.first_pair) {
            run.a += s.shift;
            run.b += s.shift;
            s.first_pair = false;
        }
        s.pos += 2;
        return run;
    }
    // A header or the end mark ends the row.
    s.first_pair = true;
    if (s.rows_after > 0) {
        s.repeats = s.rows_after--;
        s.pos = s.group + 1;
        return end_of_row;
    }
    s.repeats = 0;
    enter_group(s, s.pos);
    return s.ended ? end_of_stream : end_of_row;
}

// Passes over n rows like the one just ended (n at most its repeats).
void skip_cell_rows(cell_rows& s, std::int64_t n)
{
    if (n == 0)
        return;
    if (s.white_before > 0) {
        s.white_before -= n;
        return;
    }
    if (n <= s.rows_after) {
        s.rows_after -= n;
        return;
    }
    std::int32_t k = s.group + 1;
    while (s.cells[k] >= 0)
        k += 2;
    enter_group(s, k);
}

enum source_kind { rows_from_text = 0, rectangle = 1, saved_raster = 2 };

// What a raster list merges into the raster.
struct raster_source {
    int kind = rows_from_text;
    std::int64_t row_origin = 0;  // the column, counted from x_offset, where rows start
    std::int64_t repeats = 0;     // after a row end: the rows that follow alike

    // Rows from the text. row_state: more than 0, white rows to deliver; 0, the next
    // row item is to be read; -1 in a quoted row; -2 in a hexadecimal row; -3 ended.
    std::int64_t row_state = 0;
    std::int64_t row_pos = 0;     // a quoted row's next run counts from here
    std::int64_t hex_white = 0;   // the white run pending in a hexadecimal row
    bool hex_black = false;
    int hex_run = 0;
    bool retake = false;          // the character that ended a hexadecimal row is the
                                  // first of the next row item
    bool no_row_line = false;     // the next line, looked at from where the reader
                                  // stands, is no row line (look_at_row_line)
    whole_row line_row;           // a row taken apart at once (row_state in_whole_row)

    // A rectangle: white rows above it, its rows, its width.
    std::int64_t white_before = 0;
    std::int64_t rows_left = 0;
    std::int64_t width = 0;
    bool run_given = false;

    cell_rows saved;
};

constexpr std::int64_t row_item_needed = 0;
constexpr std::int64_t in_quoted_row = -1;
constexpr std::int64_t in_hex_row = -2;
constexpr std::int64_t rows_ended = -3;
constexpr std::int64_t in_whole_row = -4;

bool is_paren(std::uint8_t c)
{
    return c == '(' || c == ')';
}

// The end of a whole row: the reader on its last character, scan_char a blank, as
// reading it character by character would leave it.
void end_whole_row(chr_reader& r, raster_source& src)
{
    const line_rest& rest = src.line_row.rest;
    take_rest_up_to(r, rest, rest.length - 1);
    r.scan_char = ' ';
    src.row_state = row_item_needed;
    src.repeats = 0;
}

// The next black run of a whole row, or its end. After a run the reader stands where it
// would after reading it character by character: a hexadecimal row is read a byte (two
// digits) at a time up to the byte that holds the first white pixel after the run,
// taking the character after that byte; a quoted row up to the character after the
// run. At the row's end the reader stands on its last character, scan_char a blank.
row_item next_whole_row_item(chr_reader& r, raster_source& src)
{
    whole_row& row = src.line_row;
    const line_rest& rest = row.rest;
    if (row.next < row.count) {
        const std::int32_t start = row.start[row.next];
        const std::int32_t end = row.end[row.next];
        row_item item{item_kind::black_run, start - row.last_end, end - row.last_end};
        if (row.next == 0) {
            item.a = src.row_origin + start;
            item.b = src.row_origin + end;
        }
        ++row.next;
        row.last_end = end;
        if (!row.hex) {
            take_rest_up_to(r, rest, end);  // the blank or the quote after the run
            r.scan_char = ' ';
            return item;
        }
        const int bytes_read = end / 8 + 1;
        if (2 * bytes_read < row.digits) {
            take_rest_up_to(r, rest, 2 * bytes_read);  // the digit after those bytes
            r.scan_char = r.scan_code[r.line_buf[r.scan_pos]];
            return item;
        }
        take_rest_up_to(r, rest, rest.length - 1);
        r.scan_char = ' ';
        return item;
    }
    end_whole_row(r, src);
    return end_of_row;
}

// The next row of the text: a quoted row, a hexadecimal row, SKIP (white rows), a
// COMMENT, or anything else, which ends the rows.
void read_row_item(kestrine_run& run, raster_source& src)
{
    chr_reader& r = run.reader;
    if (src.retake) {
        src.retake = false;
        next_char(r);
    }
    src.row_pos = src.row_origin;
    const bool looked = src.no_row_line;
    src.no_row_line = false;
    if (r.scan_char == ' ' && !looked && take_row_line(r, src.line_row)) {
        src.row_state = in_whole_row;
        if (src.line_row.hex)
            r.string_byte = 0;
        return;
    }
    while (r.scan_char == ' ')
        next_char(r);
    if (r.scan_char == '(') {
        read_property_name(r, run.properties);
        const int code = run.properties.cur_property;
        if (code == prop_comment) {
            skip_to_close(r);
        } else if (code == prop_skip) {
            src.row_state = read_integer(run, 0);
            finish_item(r);
        } else {
            scan_error(r, "This property name doesn't belong in a RASTER list");
            skip_to_close(r);
        }
    } else if (r.scan_char == '\'') {
        src.row_state = take_whole_row(r, src.line_row, false) ? in_whole_row : in_quoted_row;
    } else if (r.scan_char == 'H' && take_whole_row(r, src.line_row, true)) {
        src.row_state = in_whole_row;
        r.string_byte = 0;
    } else if (r.scan_char == 'H') {
        src.row_state = in_hex_row;
        r.string_byte = 0;
        src.hex_white = src.row_origin;
        do
            next_char(r);
        while (r.scan_char == ' ');
    } else {
        src.row_state = rows_ended;
    }
}

// The next black run of a quoted row, or its end.
row_item next_quoted_item(chr_reader& r, raster_source& src)
{
    // Each blank and each asterisk counts one column; those that follow in the piece
    // at hand are taken all at once.
    std::int64_t s = src.row_pos - 1;
    std::uint8_t c = ' ';
    while (c == ' ') {
        s += 1 + take_same_chars(r, ' ');
        if (!next_string_char(r))
            src.row_state = row_item_needed;
        c = r.string_byte;
    }
    std::int64_t e = s;
    while (c == '*') {
        e += 1 + take_same_chars(r, '*');
        if (!next_string_char(r))
            src.row_state = 1;
        c = r.string_byte;
    }
    if (c == ' ') {
        src.row_pos = 1;  // the next run counts from the end of this one
    } else if (src.row_state == in_quoted_row) {
        scan_error(r, "Bad raster string");
        skip_to_parenthesis(r);
        src.row_state = row_item_needed;
    } else if (r.scan_char == '\'') {
        r.scan_char = ' ';
    } else {
        scan_error(r, "Missing string delimiter");
        skip_to_parenthesis(r);
    }
    if (src.row_state == row_item_needed) {
        src.repeats = 0;
        return end_of_row;
    }
    return {item_kind::black_run, s, e};
}

// The next run of one colour from the hexadecimal digits of the row: the byte is
// taken apart from its leftmost pixel, kept complemented so that the next run is
// always its leading run of 1 bits. Length 0 when no digit is left.
void next_hex_run(kestrine_run& run, raster_source& src)
{
    chr_reader& r = run.reader;
    if (r.string_byte == 0 && next_hex_byte(r)) {
        const std::uint8_t b = r.string_byte;
        if (b < 128) {
            src.hex_black = true;
            r.string_byte = static_cast<std::uint8_t>(255 - b);
        } else {
            src.hex_black = false;
        }
    }
    src.hex_black = !src.hex_black;
    src.hex_run = run.tables.lead_run[r.string_byte];
    r.string_byte = run.tables.lead_rest[r.string_byte];
}

void end_hex_row(chr_reader& r, raster_source& src)
{
    if (r.scan_char != ' ' && !is_paren(r.scan_char))
        src.retake = true;
}

// The next black run of a hexadecimal row, or its end; black runs that meet at a byte
// boundary are one run.
row_item next_hex_item(kestrine_run& run, raster_source& src)
{
    chr_reader& r = run.reader;
    constexpr int byte_pixels = 8;
    std::int64_t s = src.hex_white;
    for (;;) {
        if (r.string_byte == 0)
            s += byte_pixels * take_uniform_bytes(r, '0');  // whole white bytes at once
        next_hex_run(run, src);
        if (src.hex_black || src.hex_run == 0)
            break;
        s += src.hex_run;
    }
    if (src.hex_run == 0) {
        end_hex_row(run.reader, src);
        src.row_state = row_item_needed;
        src.repeats = 0;
        return end_of_row;
    }
    std::int64_t e = s + src.hex_run;
    for (;;) {
        if (r.string_byte == 0)
            e += byte_pixels * take_uniform_bytes(r, 'F');  // whole black bytes at once
        next_hex_run(run, src);
        if (!src.hex_black || src.hex_run == 0)
            break;
        e += src.hex_run;
    }
    if (src.hex_run == 0) {
        end_hex_row(run.reader, src);
        src.row_state = 1;
    } else {
        src.hex_white = src.hex_run;
    }
    return {item_kind::black_run, s, e};
}

row_item next_text_item(kestrine_run& run, raster_source& src)
{
    while (src.row_state == row_item_needed)
        read_row_item(run, src);
    if (src.row_state > 0) {
        src.repeats = --src.row_state;
        return end_of_row;
    }
    if (src.row_state == rows_ended)
        return end_of_stream;
    if (src.row_state == in_whole_row)
        return next_whole_row_item(run.reader, src);
    if (src.row_state == in_quoted_row)
        return next_quoted_item(run.reader, src);
    return next_hex_item(run, src);
}

row_item next_rectangle_item(raster_source& src)
{
    if (src.white_before > 0) {
        src.repeats = --src.white_before;
        return end_of_row;
    }
    if (src.rows_left == 0)
        return end_of_stream;
    if (!src.run_given) {
        src.run_given = true;
        return {item_kind::black_run, src.row_origin, src.row_origin + src.width};
    }
    src.run_given = false;
    src.repeats = --src.rows_left;
    return src.rows_left > 0 ? end_of_row : end_of_stream;
}

row_item next_source_item(kestrine_run& run, raster_source& src)
{
    switch (src.kind) {
    case rows_from_text:
        return next_text_item(run, src);
    case rectangle:
        return next_rectangle_item(src);
    default:
        return next_cell_item(src.saved);
    }
}

// After a row end: the rows of the source that follow alike.
std::int64_t source_repeats(const raster_source& src)
{
    return src.kind == saved_raster ? src.saved.repeats : src.repeats;
}

void skip_source_rows(raster_source& src, std::int64_t n)
{
    if (n == 0)
        return;
    switch (src.kind) {
    case rows_from_text:
        src.row_state -= n;
        break;
    case rectangle:
        if (src.white_before > 0)
            src.white_before -= n;
        else
            src.rows_left -= n;
        break;
    default:
        skip_cell_rows(src.saved, n);
        break;
    }
}

// The limits of a row merged at a row's start, the same for every row while a raster
// is merged (x_offset and the upper edge stay): the largest end column, and the most
// rows that the raster may have with it.
struct merged_row_limits {
    std::int64_t most_end = 0;
    std::int64_t most_rows = 0;
};

// The indentation given for the line cut by a block's end when merge_following_lines has
// stopped at it without looking at it (merge_next_line_across looks at it across the
// blocks' end first).
constexpr int not_looked_at = -2;

// Writing the merged raster: stretches are counted from where the previous stretch
// ended; touching stretches join into one pending run, written once a white gap
// follows or the row ends.
struct merge_state {
    raster_store* store = nullptr;
    cell_rows old;
    // The old raster's max_x, as the lift counts its columns: no row of it (in normal
    // form) ends beyond it.
    std::int64_t old_max_x = INT64_MAX;
    raster_source src;
    bool exclusive = false;
    std::int64_t o1 = 0;          // the pending black run, counted from the end of the
    std::int64_t o2 = 0;          // last run written in the row
    std::int64_t row_end = 0;     // the end column of the runs written in the row
    std::int64_t row_runs = 0;    // runs written in the row
    std::int32_t row_slot = 0;    // cell_count when the row began
    std::int64_t rows = 0;        // rows finished
    // The cell below which the merged raster may grow: everything from the old
    // raster's current row group up (or the saved raster, once the old raster is used
    // up) is still to be read.
    std::int64_t reread = 0;
    // The row line merged last, as it stands in the text buffer's block at last_block
    // (nullptr: the row just ended came some other way), and the old row it was merged
    // with (its pairs; nullptr when the old raster had ended). The merged row is the last
    // group's, and line_row still holds the line's runs.
    const std::uint8_t* last_line = nullptr;
    const std::int32_t* last_pairs = nullptr;
    std::uint32_t last_block = 0;
    int last_length = 0;
    int last_indentation = 0;
    // The line of the whole row being merged (copy_length 0: not a row line), kept for
    // when it is not in one place in the text buffer: mostly a line that runs on into
    // the next block.
    std::uint8_t line_copy[2 * chr_piece_size + text_buf_size + 2];
    int copy_length = 0;
    int copy_indentation = 0;
    // The line at which merge_following_lines stopped because it runs on into the next
    // block, as look_at_row_line_in found it (its first byte in the block at
    // runs_on_block; nullptr: none), for merge_row_line to go on from there; its
    // indentation not_looked_at while merge_following_lines has not looked at it.
    const std::uint8_t* runs_on_line = nullptr;
    std::uint32_t runs_on_block = 0;
    int runs_on_indentation = 0;
    // merged_row_limits_of the store, found once the raster's corner is set.
    merged_row_limits limits;
};

bool write_pending(merge_state& m)
{
    raster_store& s = *m.store;
    if (m.reread - s.cell_count < merge_margin)
        return false;
    // The run must end within the coordinate limits, its end column a 32-bit number.
    const std::int64_t end = m.row_end + m.o2;
    if (end > INT32_MAX || s.x_offset + end > largest_coordinate)
        return false;
    append_run(s, static_cast<std::int32_t>(m.o1), static_cast<std::int32_t>(m.o2));
    m.row_end += m.o2;
    ++m.row_runs;
    m.o1 = m.o2 = 0;
    return true;
}

bool emit_stretch(merge_state& m, std::int64_t p, std::int64_t q)
{
    if (p > 0 && m.o1 != m.o2 && !write_pending(m))
        return false;
    m.o1 += p;
    m.o2 += q;
    return true;
}

// Ends the row as n equal rows. Rows after the first that are written one by one add
// their runs after the first row's cells again before they merge with it, so they
// need that much more room.
bool emit_row_end(merge_state& m, std::int64_t n)
{
    raster_store& s = *m.store;
    if (m.o1 != m.o2 && !write_pending(m))
        return false;
    if (m.rows + n > largest_coordinate || s.max_y - m.rows - n < -largest_coordinate)
        return false;
    end_row(s, static_cast<std::int32_t>(n));
    if (n > 1 && m.row_runs > 0 && s.cell_count != m.row_slot &&
        m.reread - s.cell_count - 2 * (m.row_runs - 1) < merge_margin)
        return false;
    m.rows += n;
    m.o1 = m.o2 = 0;
    m.row_end = 0;
    m.row_runs = 0;
    m.row_slot = s.cell_count;
    return true;
}

// A row of the old raster, as its stream gives it: its pairs, and how the stream goes
// on after them.
struct old_row {
    const std::int32_t* pairs = nullptr;
    std::int64_t count = 0;          // pairs
    std::int64_t end = 0;            // the end column of its last run (0: none)
    bool last = false;               // its end is the end of the stream
    std::int64_t repeats = 0;        // otherwise: the rows after it alike
    std::int64_t reread_after = 0;   // the room's limit once its pairs are used up
};

// A row group's extent: the cell after its last pair, and the end column of its rows.
struct group_extent {
    std::int32_t end_cell;
    std::int64_t columns;
};

group_extent extent_of_group(const std::int32_t* cells, std::int32_t group)
{
    const std::int32_t* pair = cells + group + 1;
    std::int64_t end = 0;
    while (pair[0] >= 0) {
        end += pair[1];
        pair += 2;
    }
    return {static_cast<std::int32_t>(pair - cells), end};
}

// Keeps the pairs of the old raster's group at the header cell group counted (its
// extent e), for every row of it: the group's cells stay as they are while it is read,
// the merged raster growing below it.
void keep_old_group(cell_rows& old, std::int32_t group, const group_extent& e)
{
    old.walked = group;
    old.walked_end = e.end_cell;
    // The extent ends at least one cell after the header: the count is not negative.
    old.walked_pairs = static_cast<std::uint32_t>(e.end_cell - group - 1) / 2;
    old.walked_columns = e.columns;
}

// The old raster's current group with its pairs counted.
void count_old_group(cell_rows& old)
{
    if (old.group != old.walked)
        keep_old_group(old, old.group, extent_of_group(old.cells, old.group));
}

// The old raster's next row; the stream has not ended. (The old raster has no white
// rows before its first group: a white top is a group of its own.)
old_row look_at_old_row(cell_rows& old, const raster_store& s)
{
    count_old_group(old);
    const std::int32_t* const pairs = old.cells + old.group + 1;
    if (old.rows_after > 0)
        return {pairs, old.walked_pairs, old.walked_columns, false, old.rows_after,
                old.group - 1};
    if (old.cells[old.walked_end] == -1)
        return {pairs, old.walked_pairs, old.walked_columns, true, 0, s.global_start};
    return {pairs, old.walked_pairs, old.walked_columns, false, 0, old.walked_end - 1};
}

// The old raster's next row, or none once it has ended; reread, the room's limit while
// the row is merged, everything from its group up being still to be read.
[[gnu::always_inline]] inline old_row next_old_row(merge_state& m, std::int64_t& reread)
{
    if (m.old.ended) {
        const std::int32_t global_start = m.store->global_start;
        reread = global_start;
        return {nullptr, 0, 0, false, 0, global_start};
    }
    reread = m.old.group - 1;
    return look_at_old_row(m.old, *m.store);
}

// The same, the room's limit set in m.reread.
old_row next_old_row(merge_state& m)
{
    std::int64_t reread = 0;
    const old_row a = next_old_row(m, reread);
    m.reread = reread;
    return a;
}

// Passes over the n rows of the old raster that the merged row stands for.
void pass_old_rows(cell_rows& old, const old_row& a, std::int64_t n)
{
    if (a.repeats >= n) {
        old.rows_after = a.repeats - n;
        return;
    }
    enter_group(old, static_cast<std::int32_t>(a.pairs - old.cells + 2 * a.count));
}

// The pairs of an old row merged with a white source row come through unchanged. All
// but the last are written at once when the room and the limits allow it (else one by
// one, which stops where the room runs out); the last stays pending for the row's end.
bool copy_old_pairs(merge_state& m, const old_row& a)
{
    raster_store& s = *m.store;
    const std::int64_t before_last = a.count - 1;
    std::int64_t end = m.row_end;
    for (std::int64_t k = 0; k < before_last; ++k)
        end += a.pairs[2 * k + 1];
    if (before_last > 0 && m.reread - (s.cell_count + 2 * (before_last - 1)) >= merge_margin &&
        end <= INT32_MAX && s.x_offset + end <= largest_coordinate) {
        append_run(s, a.pairs[0], a.pairs[1]);
        std::copy(a.pairs + 2, a.pairs + 2 * before_last, s.raster_cells.get() + s.cell_count + 1);
        s.cell_count += static_cast<std::int32_t>(2 * (before_last - 1));
        s.row_end += static_cast<std::int32_t>(end - m.row_end - a.pairs[1]);
        m.row_end = end;
        m.row_runs += before_last;
    } else {
        for (std::int64_t k = 0; k < before_last; ++k)
            if (!emit_stretch(m, a.pairs[2 * k], a.pairs[2 * k + 1]))
                return false;
    }
    return emit_stretch(m, a.pairs[2 * before_last], a.pairs[2 * before_last + 1]);
}

// An old row with pairs and a source row with black runs (b the first), merged run by
// run: by or, or by exclusive or. b is left at the source row's end.
bool merge_row(kestrine_run& run, merge_state& m, const old_row& a, row_item& b)
{
    const std::int32_t* pair = a.pairs;
    const std::int32_t* const pairs_end = a.pairs + 2 * a.count;
    std::int64_t a1 = pair[0];
    std::int64_t a2 = pair[1];
    bool a_run = true;
    bool b_run = true;
    // The next pair of the old row, or its end (which the stream then looks beyond).
    auto next_a = [&] {
        pair += 2;
        a_run = pair != pairs_end;
        if (a_run) {
            a1 = pair[0];
            a2 = pair[1];
        } else {
            m.reread = a.reread_after;
        }
    };
    auto next_b = [&] {
        b = next_source_item(run, m.src);
        b_run = b.kind == item_kind::black_run;
    };
    while (a_run || b_run) {
        if (!b_run) {
            if (!emit_stretch(m, a1, a2))
                return false;
            next_a();
        } else if (!a_run) {
            if (!emit_stretch(m, b.a, b.b))
                return false;
            next_b();
        } else {
            // Two black runs from the same column.
            std::int64_t p = std::min(a1, b.a);
            std::int64_t q = std::min(a2, b.b);
            if (m.exclusive) {
                if (a1 == b.a)
                    p = q;  // the common part turns white
                else if (b.a < a1 && a1 < q)
                    q = a1;
                else if (a1 < b.a && b.a < q)
                    q = b.a;
            }
            if (!emit_stretch(m, p, q))
                return false;
            const bool a_used = a2 - q <= 0;
            const bool b_used = b.b - q <= 0;
            if (!a_used) {
                a2 -= q;
                a1 = std::max<std::int64_t>(a1 - q, 0);
            }
            if (!b_used) {
                b.b -= q;
                b.a = std::max<std::int64_t>(b.a - q, 0);
            }
            if (a_used)
                next_a();
            if (b_used)
                next_b();
        }
    }
    return true;
}

// The union of an old row's pairs and a whole row's runs (from the row's origin), taken
// from the left one run at a time, the runs that overlap or touch joined into one.
struct union_runs {
    const std::int32_t* pair;        // the old row's next pair
    const std::int32_t* pairs_end;
    const whole_row& row;
    std::int64_t origin;
    std::int64_t a_base = 0;         // where the old row's next pair counts from
    int j = 0;                       // the row's next run
};

// The union's next run, from start to stop (not included); false after the last.
[[gnu::always_inline]] inline bool next_union_run(union_runs& u, std::int64_t& start,
                                                  std::int64_t& stop)
{
    bool have = false;
    while (u.pair != u.pairs_end || u.j < u.row.count) {
        // The run that begins first, the old row's on equal starts.
        const bool old_first =
            u.j == u.row.count ||
            (u.pair != u.pairs_end && u.a_base + u.pair[0] <= u.origin + u.row.start[u.j]);
        const std::int64_t next_start =
            old_first ? u.a_base + u.pair[0] : u.origin + u.row.start[u.j];
        if (have && next_start > stop)
            return true;
        std::int64_t next_stop;
        if (old_first) {
            next_stop = u.a_base + u.pair[1];
            u.a_base = next_stop;
            u.pair += 2;
        } else {
            next_stop = u.origin + u.row.end[u.j];
            ++u.j;
        }
        if (have) {
            stop = std::max(stop, next_stop);
        } else {
            have = true;
            start = next_start;
            stop = next_stop;
        }
    }
    return have;
}

// A pair of cells copied at once.
void copy_pair(std::int32_t* to, const std::int32_t* from)
{
    std::uint64_t w;
    std::memcpy(&w, from, sizeof w);
    std::memcpy(to, &w, sizeof w);
}

// The runs of a whole row from its run j on, written from out on as the pairs of a row
// whose runs so far end at written (which is moved to their end); gives where they end.
// The row's runs stand apart, white columns between them, as they are taken.
[[gnu::always_inline]] inline std::int32_t* put_row_runs(std::int32_t* out, const whole_row& row,
                                                         int j, std::int64_t origin,
                                                         std::int64_t& written)
{
    for (; j < row.count; ++j) {
        const std::int64_t start = origin + row.start[j];
        const std::int64_t stop = origin + row.end[j];
        out[0] = static_cast<std::int32_t>(start - written);
        out[1] = static_cast<std::int32_t>(stop - written);
        out += 2;
        written = stop;
    }
    return out;
}

// Where pairs written from a cell on end: the cell after the last, and the end column of
// the last run (given back at once, so that the caller keeps it where it likes).
struct pairs_put {
    std::int32_t* out;
    std::int64_t written;
};

// put_union where the row's runs reach into the old row's: merged run by run. Kept out of
// line, being rare in the rows of a wide character's strips.
[[gnu::noinline]] pairs_put put_overlapping_union(std::int32_t* out, const old_row& a,
                                                  const whole_row& row, std::int64_t origin,
                                                  std::int64_t written)
{
    union_runs u{a.pairs, a.pairs + 2 * a.count, row, origin};
    std::int64_t start = 0;
    std::int64_t stop = 0;
    while (next_union_run(u, start, stop)) {
        out[0] = static_cast<std::int32_t>(start - written);
        out[1] = static_cast<std::int32_t>(stop - written);
        out += 2;
        written = stop;
    }
    return {out, written};
}

// The union of the old row's pairs and the whole row's runs (from the row's origin), the
// runs that overlap or touch joined into one, written from out on as the pairs of a row
// with no runs before them; gives where they end, and written is their end column.
[[gnu::always_inline]] inline std::int32_t* put_union(std::int32_t* out, const old_row& a,
                                                      const whole_row& row, std::int64_t origin,
                                                      std::int64_t& written)
{
    const std::int64_t count = a.count;
    const int row_count = row.count;
    const std::int64_t first_start = row_count > 0 ? origin + row.start[0] : 0;
    if (count > 0 && row_count > 0 && first_start >= a.end) {
        // The usual strip of a wide character: the old pairs come through unchanged, the
        // row's runs after them, the first joining the old row's last run when it begins
        // where that one ends.
        // The first two pairs are copied at once: most old rows have one or two. (With
        // one, the cell after the group and the one after it come along; the row's runs
        // or its end mark take their place, the room being there for both.)
        const std::int32_t* const pairs = a.pairs;
        std::memcpy(out, pairs, 4 * sizeof(std::int32_t));
        for (std::int64_t k = 4; k < 2 * count; k += 2)
            copy_pair(out + k, pairs + k);
        out += 2 * count;
        written = a.end;
        int j = 0;
        if (first_start == written) {
            const std::int64_t stop = origin + row.end[0];
            out[-1] += static_cast<std::int32_t>(stop - written);
            written = stop;
            j = 1;
        }
        out = put_row_runs(out, row, j, origin, written);
    } else if (count == 0) {
        // No old row (the first strip of a character): the row's runs as they are.
        out = put_row_runs(out, row, 0, origin, written);
    } else {
        const pairs_put put = put_overlapping_union(out, a, row, origin, written);
        out = put.out;
        written = put.written;
    }
    return out;
}

// Writes the union of the old row's pairs and the whole row's runs for the row being
// merged, which has no runs yet.
void write_union(merge_state& m, const old_row& a, const whole_row& row)
{
    raster_store& s = *m.store;
    std::int32_t* const first = s.raster_cells.get() + s.cell_count + 1;
    std::int64_t written = 0;
    const std::int32_t* const out = put_union(first, a, row, m.src.row_origin, written);
    const std::int32_t pair_cells = static_cast<std::int32_t>(out - first);
    if (pair_cells > 0 && s.cell_count == s.row_slot && (s.max_x == 0 || first[0] < s.min_x))
        s.min_x = first[0];
    s.cell_count += pair_cells;
    s.row_end += static_cast<std::int32_t>(written);
    m.row_runs += pair_cells / 2;
    m.row_end = written;
}

// A row line merged at the start of a row: the union of the old row and the line's row
// written and ended as one row, as write_union and emit_row_end(m, 1) would, when the
// caller has found the room for every run the merged row can have and its end and the
// row within the limits, so that nothing can fail. The row's bookkeeping (m.row_end,
// m.row_runs, the pending run, s.row_end) stays at 0, where ending the row leaves it.
[[gnu::always_inline]] inline void write_union_row(merge_state& m, const old_row& a,
                                                   const whole_row& row)
{
    raster_store& s = *m.store;
    std::int32_t* const cells = s.raster_cells.get();
    const std::int32_t slot = s.cell_count;  // the row's header slot
    std::int32_t* out = cells + slot + 1;
    std::int64_t written = 0;  // the end of the last run written
    out = put_union(out, a, row, m.src.row_origin, written);

    // The row's end, as end_row(s, 1) makes it: the bounds, the end mark, and the row
    // joined to the group before it when its pairs are the same.
    const std::int32_t end_mark = static_cast<std::int32_t>(out - cells);
    if (end_mark != slot + 1) {
        const std::int32_t first = cells[slot + 1];
        const std::int32_t max_x = s.max_x;
        if (max_x == 0 || first < s.min_x)
            s.min_x = first;
        if (written > max_x)
            s.max_x = static_cast<std::int32_t>(written);
    }
    cells[end_mark] = -1;
    const std::int32_t previous = s.group_start;
    const std::int32_t length = end_mark - slot;  // header slot and pairs
    // Compared from the last pair back: rows of a strip that differ mostly differ there.
    bool equal = slot - previous == length;
    if (equal) {
        const std::int32_t* const pairs = cells + slot + 1;
        const std::int32_t* p = cells + end_mark - 2;
        const std::int32_t* q = p - length;  // the same pair of the group before
        for (; p >= pairs; p -= 2, q -= 2)
            if (!same_pair(q, p)) {
                equal = false;
                break;
            }
    }
    if (equal) {
        s.cell_count = slot;
        cells[slot] = -1;
        cells[previous] = static_cast<std::int32_t>(static_cast<std::int64_t>(cells[previous]) - 1);
    } else {
        cells[slot] = -2;
        s.group_start = slot;
        s.cell_count = end_mark;
        s.row_slot = end_mark;
    }
    s.min_y = static_cast<std::int32_t>(static_cast<std::int64_t>(s.min_y) - 1);
    m.rows += 1;
    m.row_slot = s.cell_count;
}

// The largest end column of a merged row: a 32-bit number, and within the coordinate
// limits from x_offset.
std::int64_t column_limit(const raster_store& s)
{
    return std::min<std::int64_t>(INT32_MAX, largest_coordinate - s.x_offset);
}

// The limits of a row merged at a row's start (merged_row_limits_of).
merged_row_limits merged_row_limits_of(const raster_store& s)
{
    return {column_limit(s), std::min(largest_coordinate, s.max_y + largest_coordinate)};
}

// Whether a row line merged with the old row a at a row's start surely goes through: the
// store has the room for every run the merged row can have, and the row's end column and
// the row itself stay within the limits, so that it can be written at once
// (write_union_row).
// The old row needs no check: as find_old_groups has it, the old raster is in normal
// form and its max_x, counted from its lifted left edge, within column_limit, so every
// row of it ends within the limit.
// within: the caller knows that every run of the row ends within the limit and that the
// row is within the raster's height.
// reread: the room's limit (m.reread, or what next_old_row gave for it).
[[gnu::always_inline]] inline bool merged_row_fits(const merge_state& m, const old_row& a,
                                                   const whole_row& row,
                                                   const merged_row_limits& limits,
                                                   std::int64_t reread, bool within)
{
    const std::int64_t runs = a.count + row.count;
    if (runs > 0 && reread - m.store->cell_count - 2 * (runs - 1) < merge_margin)
        return false;
    return within ||
           ((row.count == 0 || m.src.row_origin + row.end[row.count - 1] <= limits.most_end) &&
            m.rows + 1 <= limits.most_rows);
}

[[gnu::always_inline]] inline bool merged_row_fits(const merge_state& m, const old_row& a,
                                                   const whole_row& row,
                                                   const merged_row_limits& limits)
{
    return merged_row_fits(m, a, row, limits, m.reread, false);
}

// Keeps the line of the whole row in line_row when it is a row line: the reader is on
// the row's H or opening quote in the line's first piece, after nothing but blanks, and
// the row goes on to the line end.
void keep_whole_row_line(const chr_reader& r, merge_state& m)
{
    m.copy_length = 0;
    const line_rest& rest = m.src.line_row.rest;
    const int indentation = r.scan_pos - 1;
    if (!r.at_line_start || indentation < 0 || !rest.known || rest.chars == nullptr ||
        count_same_chars(r.line_buf + 1, r.line_buf + r.scan_pos, ' ') != indentation)
        return;
    std::memset(m.line_copy, ' ', static_cast<std::size_t>(indentation));
    m.line_copy[indentation] = r.line_buf[r.scan_pos];
    std::memcpy(m.line_copy + indentation + 1, rest.chars, static_cast<std::size_t>(rest.length));
    m.copy_length = indentation + 1 + rest.length;
    m.copy_indentation = indentation;
}

// A whole row of a RASTER list merged by or with an old row, when the store has the
// room for every run the merged row can have and its end stays within the limits:
// then no run can fail to be written and the merged row is simply the union of the two,
// written at once. The reader is moved to the row's end, as reading its runs one by one
// would have left it before the row's end is written.
bool merge_whole_row(chr_reader& r, merge_state& m, const old_row& a)
{
    raster_source& src = m.src;
    const whole_row& row = src.line_row;
    raster_store& s = *m.store;
    if (row.count == 0 || m.exclusive ||
        m.reread - s.cell_count - 2 * (a.count + row.count - 1) < merge_margin)
        return false;
    const std::int64_t a_end = a.end;
    const std::int64_t origin = src.row_origin;
    const std::int64_t end = std::max(a_end, origin + row.end[row.count - 1]);
    if (end > INT32_MAX || s.x_offset + end > largest_coordinate)
        return false;

    keep_whole_row_line(r, m);
    write_union(m, a, row);
    end_whole_row(r, src);
    return true;
}

// What copy_old_groups copies: the groups from the first one up to group (the header
// of the group that stopped the copy, or the old raster's end mark), last_group the
// header of the last one copied, rows their rows (0: nothing is copied), and the merged
// raster's max_x and min_x once they are copied. When a group stopped the copy, its
// extent was counted on the way.
struct old_groups_copy {
    std::int32_t group = 0;
    std::int32_t last_group = 0;
    std::int64_t rows = 0;
    std::int32_t max_x = 0;
    std::int32_t min_x = 0;
    bool counted = false;
    group_extent extent{0, 0};
};

// Finds the groups that copy_old_groups copies, in cells as they stand: the first at the
// header cell first_group (rows of its rows still to come, e its extent), going to the
// header cell row with distance cells between row and first_group - 1, previous the
// header of the group written last, most_rows the white rows and the limit of the
// raster's height, max_x and min_x the merged raster's so far, old_max_x the old
// raster's.
//
// The end column of a group needs no check against the limits: the old raster is in
// normal form, so every row of it ends within its max_x, and read_raster_list has made
// sure that max_x counted from the lifted raster's left edge is a 32-bit number, while
// that edge plus max_x is the old raster's right edge, within largest_coordinate. Every
// group's end column is therefore within column_limit, which stays the same while the
// raster is merged (x_offset does not move).
old_groups_copy find_old_groups(const std::int32_t* cells, std::int32_t first_group,
                                std::int64_t rows, const group_extent& e, std::int32_t row,
                                std::int32_t previous, std::int64_t distance,
                                std::int64_t most_rows, std::int32_t max_x, std::int32_t min_x,
                                std::int64_t old_max_x, std::int32_t last_cell)
{
    old_groups_copy c;
    if (distance < merge_margin)
        return c;
    // A group of p pairs has the room when 4 p + merge_margin <= distance, that is when
    // its 2 p pair cells are at most most_pair_cells.
    const std::int64_t most_pair_cells = 2 * ((distance - merge_margin) / 4);
    std::int32_t group = first_group;
    std::int32_t k = e.end_cell;
    std::int64_t end = e.columns;
    // A last group of one row ends the old stream: the usual way.
    if (rows > most_rows || (rows == 1 && cells[k] == -1) || k - group - 1 > most_pair_cells)
        return c;
    bool equal = row - previous == k - group;
    for (std::int32_t j = 1; equal && j < k - group; ++j)
        equal = cells[previous + j] == cells[group + j];
    if (equal)
        return c;
    // The least first column of the groups with pairs, kept unsigned so that the header
    // that follows a group without pairs (a negative cell) never counts; none_yet while
    // the merged raster has no black pixel, when the first group with pairs sets it.
    constexpr std::uint32_t none_yet = INT32_MAX;
    std::uint32_t least = max_x == 0 ? none_yet : static_cast<std::uint32_t>(min_x);
    std::int64_t most = max_x;
    std::int64_t rows_left = most_rows;  // less the rows of the groups copied
    // The groups walked with pointers: the group's header, the cell after its pairs.
    const std::int32_t* g = cells + group;
    const std::int32_t* after = cells + k;
    const std::int32_t* last = g;
    // A group ending within the first most_pair_cells + 1 cells after the first group's
    // header has at most most_pair_cells pair cells: only one ending beyond them needs
    // its own count. (No group ends beyond the store's last cell.)
    const std::int32_t* const pairs_surely_fit =
        cells + std::min<std::int64_t>(std::int64_t{first_group} + 1 + most_pair_cells, last_cell);
    // The groups after the first, walked up to the one that stops the copy; with bounds,
    // the least first column and the most end column counted on the way.
    auto walk = [&](auto count_bounds) {
        constexpr bool bounds = decltype(count_bounds)::value;
        for (;;) {
            if constexpr (bounds) {
                least = std::min(least, static_cast<std::uint32_t>(g[1]));
                most = std::max(most, end);
            }
            rows_left -= rows;
            last = g;
            g = after;
            const std::int32_t header = g[0];
            if (header == -1)
                break;
            rows = -static_cast<std::int64_t>(header) - 1;
            const std::int32_t* pair = g + 1;
            end = 0;
            while (pair[0] >= 0) {
                if constexpr (bounds)
                    end += pair[1];
                pair += 2;
            }
            after = pair;
            if (rows > rows_left || (pair[0] == -1 && rows == 1) ||
                (after > pairs_surely_fit && after - g - 1 > most_pair_cells)) {
                c.counted = true;
                c.extent = bounds ? group_extent{static_cast<std::int32_t>(after - cells), end}
                                  : extent_of_group(cells, static_cast<std::int32_t>(g - cells));
                break;
            }
        }
    };
    // When the merged raster reaches from column 0 to the old raster's right edge already,
    // no group copied can move its bounds, and the groups are only walked to their ends
    // (the end column of the one that stops the copy counted at the end).
    if (least == 0 && most >= old_max_x)
        walk(std::false_type{});
    else
        walk(std::true_type{});
    c.group = static_cast<std::int32_t>(g - cells);
    c.last_group = static_cast<std::int32_t>(last - cells);
    c.rows = most_rows - rows_left;
    c.max_x = static_cast<std::int32_t>(most);
    c.min_x = least == none_yet ? min_x : static_cast<std::int32_t>(least);
    return c;
}

// The rows a copy takes the merged raster down by, and its new bounds.
void take_copied_rows(merge_state& m, const old_groups_copy& c)
{
    raster_store& s = *m.store;
    s.min_y = static_cast<std::int32_t>(s.min_y - c.rows);
    s.max_x = c.max_x;
    s.min_x = c.min_x;
    m.rows += c.rows;
    m.row_slot = s.cell_count;
}

// Rows of the old raster beside white rows of the source (above the source's first
// row, SKIP rows, and every row after the source's end) come through unchanged: whole
// row groups are copied at once while the source stays white for all their rows, as
// long as each group surely has the room that writing its rows one by one would check
// and stays within the limits (else the rows go the usual way, which stops where the
// room runs out). The first group copied must differ from the group written last;
// the groups after it differ from each other, the old raster being in normal form.
// white_rows: the source rows still white (endless when the source has ended).
//
// Each group copied moves down as far as the one before it, so the room between the
// merged raster's end and the next group to copy stays the same: the groups that pass
// the checks are one stretch of cells, moved at once when the first group that fails
// them (or the old raster's end) is found. The groups after the first keep their
// headers, all their rows being still to come.
std::int64_t copy_old_groups(merge_state& m, std::int64_t white_rows)
{
    raster_store& s = *m.store;
    cell_rows& old = m.old;
    if (old.ended)
        return 0;
    std::int32_t* const cells = s.raster_cells.get();
    const std::int32_t first_group = old.group;
    const std::int32_t row = s.cell_count;  // where the first group copied goes
    const std::int64_t distance = first_group - 1 - std::int64_t{row};
    if (distance < merge_margin)
        return 0;
    // Every group's rows, added to those copied before it, stay within the white rows
    // and the limits of the raster's height.
    const std::int64_t most_rows =
        std::min({white_rows, largest_coordinate - m.rows, s.max_y - m.rows + largest_coordinate});
    // The first group: its pairs may have been counted already.
    count_old_group(old);
    const old_groups_copy c = find_old_groups(
        cells, first_group, old.rows_after + 1, {old.walked_end, old.walked_columns}, row,
        s.group_start, distance, most_rows, s.max_x, s.min_x, m.old_max_x, s.max_row);
    if (c.rows == 0)
        return 0;
    const std::int32_t group = c.group;
    cells[row] = static_cast<std::int32_t>(-(old.rows_after + 2));
    std::copy(cells + first_group + 1, cells + group, cells + row + 1);
    s.cell_count = row + (group - first_group);
    cells[s.cell_count] = -1;
    s.group_start = row + (c.last_group - first_group);
    s.row_slot = s.cell_count;
    take_copied_rows(m, c);
    enter_group(old, group);
    if (c.counted)
        keep_old_group(old, group, c.extent);
    return c.rows;
}

// The old raster's groups above the first row of a list of rows from the text, before
// the raster is lifted: lifting them and copying them back (copy_old_groups) would put
// them back in the cells where they are, so they stay there and only the groups after
// them are lifted. Which groups those are is found as copy_old_groups would find them in
// the lifted raster: the cells are the same (min_x is 0, the columns stay as they are
// counted), the room between the merged raster's end and the first group is what the
// lift would leave (global_start - cell_count - 1 cells), and the merged raster is as
// begin_rows starts it. The state is then what lifting, begin_rows and copy_old_groups
// would leave, but for the cells between the merged raster and the lifted groups, which
// nothing reads before they are written. Gives the rows kept; 0 when copy_old_groups
// would copy nothing (or the lift has no room), and then nothing is changed.
std::int64_t keep_old_groups_above(merge_state& m, std::int64_t white_rows)
{
    raster_store& s = *m.store;
    if (s.cell_count + 1 >= s.global_start)
        return 0;
    std::int32_t* const cells = s.raster_cells.get();
    const std::int32_t shift = s.global_start - s.cell_count;
    const std::int64_t most_rows =
        std::min({white_rows, largest_coordinate, s.max_y + largest_coordinate});
    const old_groups_copy c =
        find_old_groups(cells, 1, -static_cast<std::int64_t>(cells[1]) - 1,
                        extent_of_group(cells, 1), 1, 0, shift - 1, most_rows, 0, 0,
                        s.max_x, s.max_row);
    if (c.rows == 0)
        return 0;
    const std::int32_t lifted = lift_raster_from(s, c.group);
    cells[0] = -2;
    s.cell_count = c.group;
    cells[c.group] = -1;
    s.group_start = c.last_group;
    s.row_slot = c.group;
    s.row_end = 0;
    s.min_y = s.max_y;
    take_copied_rows(m, c);
    start_cell_rows(m.old, cells, lifted, 0, 0);
    if (c.counted)
        keep_old_group(m.old, lifted, {c.extent.end_cell + shift, c.extent.columns});
    return c.rows;
}

// The rows of a RASTER list that stand on lines of their own, as Lumbrel writes them,
// merged a line at a time: when the reader has taken the last character of its line,
// the next line is a row line (look_at_row_line) whose indentation is not reported, and
// the store surely has the room for every run the merged row can have, within the
// limits, then nothing can be reported while the row is read and merged. The line is
// then read at once (the reader standing at its end, as after the row's last
// character), the merged row is the union of the old row and the line's row, and the
// row is ended. Not taken, and nothing done, otherwise.
enum class line_merge : std::uint8_t { not_taken, merged };

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

// The first byte of the line after the one at line (length bytes, then its line end),
// as read_line_end passes over the line end.
const std::uint8_t* after_line_end(const std::uint8_t* line, int length,
                                   const std::uint8_t* block_end)
{
    const std::uint8_t* next = line + length + 1;
    if (line[length] == carriage_return && next < block_end && *next == line_feed)
        ++next;
    return next;
}

// The row line at line (length bytes, then its line end in the block) and the lines after
// it in the block that repeat it, at most most lines in all: how many, line moved to the
// last of them. Each line after it is compared with it at once, its line end included.
// So the count stops before a line that differs from it only in its line end (and right
// away after a line with a lone carriage return or at the end of the text); the callers
// then take the lines from there on as they take any line, which comes to the same as
// counting them here. Kept out of line for the loops that merge row lines.
//
// A tall stem's equal lines mostly fill the rest of the block: when the last line that
// may be counted repeats the model, the lines between are compared all at once, each
// with the one before it (the bytes from the second line on against those from the
// model on, one line further back), and only when one of them differs line by line.
[[gnu::noinline]] std::int64_t count_equal_lines(const std::uint8_t*& line, int length,
                                                 const std::uint8_t* block_end,
                                                 std::int64_t most)
{
    const std::uint8_t* const model = line;
    const std::uint8_t* next = after_line_end(model, length, block_end);
    const std::size_t period = static_cast<std::size_t>(next - model);
    if (model[length] != line_feed && period == static_cast<std::size_t>(length) + 1)
        return 1;
    // The lines after the model that may be counted: whole lines within the block.
    const std::int64_t after = std::min<std::int64_t>(
        most - 1, static_cast<std::int64_t>(static_cast<std::size_t>(block_end - next) / period));
    if (after >= 4) {
        const std::size_t between = static_cast<std::size_t>(after - 1) * period;
        if (std::memcmp(next + between, model, period) == 0 &&
            std::memcmp(next, model, between) == 0) {
            line = next + between;
            return after + 1;
        }
    }
    std::int64_t lines = 1;
    while (lines < most && period <= static_cast<std::size_t>(block_end - next) &&
           std::memcmp(next, model, period) == 0) {
        line = next;
        next += period;
        ++lines;
    }
    return lines;
}

// count_equal_lines where most is at least 2, the line after the model looked at first:
// most runs of equal lines are short, and then it differs from the model, which settles
// the count at 1 without the call. When it repeats the model (line end included), the
// count is one more than that of the lines from it on, at most most - 1 of them: counted
// from the model they are the same lines. A model with a lone carriage return, or whose
// next line is not all in the block, counts 1, as there.
[[gnu::always_inline]] inline std::int64_t count_repeated_lines(const std::uint8_t*& line,
                                                                int length,
                                                                const std::uint8_t* block_end,
                                                                std::int64_t most)
{
    const std::uint8_t* const model = line;
    const std::uint8_t* const next = after_line_end(model, length, block_end);
    const std::size_t period = static_cast<std::size_t>(next - model);
    const std::size_t bytes = static_cast<std::size_t>(length);
    if ((model[length] != line_feed && period == bytes + 1) ||
        period > static_cast<std::size_t>(block_end - next) ||
        std::memcmp(next, model, period) != 0)
        return 1;
    line = next;
    return most == 2 ? 2 : 1 + count_equal_lines(line, length, block_end, most - 1);
}

// Lumbrel writes a tall character's equal rows as equal lines, one after the other.
// The next line, when the reader has taken the row line merged last (last) and its
// bytes are the same up to the same line end, in the same block: it is then a row line
// whose runs are those in line_row. Gives its first byte and the bytes of the block
// from there (ahead), or nullptr.
const std::uint8_t* repeated_row_line(const chr_reader& r, const merge_state& m,
                                      const std::uint8_t* last, std::size_t& ahead)
{
    const std::uint8_t* first = nullptr;
    ahead = next_line_ahead(r, first);
    const std::size_t length = static_cast<std::size_t>(m.last_length);
    if (ahead < length || r.chr_file.position != m.last_block ||
        std::memcmp(first, last, length) != 0)
        return nullptr;
    const std::uint8_t after = first[length];
    if ((after != carriage_return && after != line_feed && after != text_end_byte) ||
        (length == ahead && after != text_end_byte))
        return nullptr;
    return first;
}

// A repeated row line (first, ahead) with the old row under it of the same group as
// under the line before (or the old raster ended) makes the same merged row: as merging
// it would, it is read (when its indentation is not reported), the last group takes one
// more row and the old raster passes a row, provided the room and the limits that
// merging it would check allow. False, and nothing done, otherwise.
bool merge_same_row_line(chr_reader& r, merge_state& m, const std::uint8_t* first,
                         std::size_t ahead, const old_row& a, bool a_ended)
{
    raster_store& s = *m.store;
    const whole_row& row = m.src.line_row;
    const std::size_t length = static_cast<std::size_t>(m.last_length);
    if ((a_ended ? nullptr : a.pairs) != m.last_pairs)
        return false;
    const std::int64_t runs = a.count + row.count;
    if (runs > 0 && m.reread - s.cell_count - 2 * (runs - 1) < merge_margin)
        return false;
    // The lines after it in the block that repeat it as well, as many as the old row's
    // group and the limits allow, are passed over at once, as they would be one by one.
    std::int64_t most = std::min(largest_coordinate - m.rows,
                                 s.max_y - m.rows + largest_coordinate);
    if (!a_ended)
        most = std::min(most, a.repeats + 1);
    if (most < 1)
        return false;
    const std::uint8_t* const block_end = first + ahead;
    const std::uint8_t* line = first;
    std::int64_t lines = count_equal_lines(line, static_cast<int>(length), block_end, most);
    if (lines > 1 && !pass_lines(r, static_cast<std::size_t>(line - first), lines - 1,
                                 m.last_indentation)) {
        line = first;
        lines = 1;
    }
    const std::uint32_t block = r.chr_file.position;
    if (!take_line(r, length, m.last_indentation))
        return false;
    r.scan_char = ' ';
    r.string_byte = row.hex ? 0 : '\'';
    m.src.row_pos = m.src.row_origin;
    m.src.repeats = 0;
    std::int32_t* const cells = s.raster_cells.get();
    cells[s.group_start] =
        static_cast<std::int32_t>(static_cast<std::int64_t>(cells[s.group_start]) - lines);
    s.min_y = static_cast<std::int32_t>(static_cast<std::int64_t>(s.min_y) - lines);
    m.rows += lines;
    if (!a_ended) {
        m.reread = a.reread_after;
        pass_old_rows(m.old, a, lines);
    }
    m.last_line = line;
    m.last_block = block;
    return true;
}

// The row line that row_line_across has not found in the new block's first bytes: it is
// put together up to its line end and looked at again, as the line, its length 0 when it
// is no row line (then the reader is where it was, the block before read back).
[[gnu::noinline]] row_line row_line_to_end(chr_reader& r, merge_state& m, std::size_t ahead,
                                           std::size_t room, std::size_t slack)
{
    std::uint8_t* const copy = m.line_copy;
    row_line line;
    const std::size_t length = read_line_across(r, copy, ahead, room);
    if (length == 0)
        return line;
    copy[length] = carriage_return;
    std::memset(copy + length + 1, 0, slack - 1);
    line = look_at_row_line_in(m.src.line_row, copy, length + 1);
    if (static_cast<std::size_t>(line.length) != length) {
        unread_line_across(r, ahead);
        line.length = 0;
    }
    return line;
}

// A row line that runs on from the block read into the next one (look_at_row_line), when
// its indentation passes quietly: the next block is read, the line is put together in
// line_copy and looked at there. The line, its length 0 when it is no such row line after
// all (then the reader is where it was, the block before read back). indentation: as found
// in the block read, where it passed quietly (-1: not known there).
// steady: the indentation that the reader takes as steady (steady_indentation_of).
row_line row_line_across(chr_reader& r, merge_state& m, const std::uint8_t* first,
                         std::size_t ahead, int indentation, std::int64_t steady)
{
    row_line line;
    // Room for a line end after the line, and for the scans that read sixteen bytes at a
    // time beyond it.
    constexpr std::size_t slack = 32;
    static_assert(slack > line_copy_slack);
    constexpr std::size_t room = sizeof m.line_copy - slack;
    std::uint8_t* const copy = m.line_copy;
    // The rows of a raster change little from line to line: mostly the line is as long
    // as the line merged last, and it ends within the new block's bytes up to sixteen
    // after that length. It is looked at in them first, which finds its end on the way;
    // it is that line when it ends before the line end put after them (look_at_row_line
    // ends a row line only at a line end, the characters before it all printable). Which
    // bytes are looked at first makes no difference to the line found.
    std::size_t reach = 0;
    const std::size_t look_to = static_cast<std::size_t>(m.last_length) + 16;  // in the line
    if (!read_line_start_across(r, first, ahead, copy, room,
                                look_to - std::min(look_to - 16, ahead), reach))
        return line;
    const std::size_t length = ahead + reach;
    copy[length] = carriage_return;
    std::memset(copy + length + 1, 0, slack - 1);
    line = look_at_row_line_in(m.src.line_row, copy, length + 1);
    if (line.length == 0 || static_cast<std::size_t>(line.length) >= length) {
        line = row_line_to_end(r, m, ahead, room, slack);
        if (line.length == 0)
            return line;
    }
    if (line.indentation != indentation && !line_passes_quietly(r, line.indentation, steady)) {
        unread_line_across(r, ahead);
        line.length = 0;
    }
    return line;
}

// A row line about to be merged, its line read (the reader standing at its end, as after
// the row's last character; block: the text buffer's block when it was read, first its
// first byte there or in line_copy): the merged row is the union of the old row and the
// line's row, written and ended, and the line is the one merged last.
[[gnu::always_inline]] inline void end_merged_line(chr_reader& r, merge_state& m,
                                                   const old_row& a, bool a_ended,
                                                   const std::uint8_t* first,
                                                   const row_line& line, std::uint32_t block)
{
    raster_source& src = m.src;
    r.scan_char = ' ';
    r.string_byte = src.line_row.hex ? 0 : '\'';
    src.row_pos = src.row_origin;
    src.repeats = 0;
    write_union_row(m, a, src.line_row);
    m.reread = a.reread_after;
    m.last_line = first;
    m.last_pairs = a_ended ? nullptr : a.pairs;
    m.last_block = block;
    m.last_length = line.length;
    m.last_indentation = line.indentation;
    if (!a_ended)
        pass_old_rows(m.old, a, 1);
}

// A row line put together across the blocks' end (row_line_across, ahead bytes of it in
// the block before; steady: steady_indentation_of the reader), merged with the old row a
// when the store has the room for it within the limits: true, the reader standing at the
// line's end as after its last character. False when it has not: given up, the block
// before read back, for the usual way to read the line.
[[gnu::always_inline]] inline bool merge_line_put_together(chr_reader& r, merge_state& m,
                                                           const old_row& a, bool a_ended,
                                                           const row_line& line,
                                                           std::size_t ahead,
                                                           std::int64_t steady,
                                                           const merged_row_limits& limits)
{
    if (!merged_row_fits(m, a, m.src.line_row, limits)) {
        unread_line_across(r, ahead);
        return false;
    }
    m.src.no_row_line = false;
    const std::uint32_t block = r.chr_file.position;
    take_line_across(r, m.line_copy, sizeof m.line_copy, static_cast<std::size_t>(line.length),
                     ahead, line.indentation, line.indentation == steady);
    end_merged_line(r, m, a, a_ended, m.line_copy, line, block);
    return true;
}

// The next line, at first, which may be a row line but runs on into the next block
// (look_at_row_line; indentation as found there, -1 when its blanks go on to the block's
// end), merged when it is a row line after all, the next block read. Not taken otherwise,
// the reader where it was and src.no_row_line set.
line_merge merge_row_line_across(chr_reader& r, merge_state& m, const old_row& a,
                                 bool a_ended, const std::uint8_t* first, int indentation)
{
    raster_source& src = m.src;
    src.no_row_line = true;  // read_row_item, which reads on from here, knows
    // The next block is read only where reading the line one character at a time reads
    // it before anything can be said of the line: its indentation would pass without a
    // word, or its blanks go on into the next block.
    if (indentation >= 0 && !line_passes_quietly(r, indentation))
        return line_merge::not_taken;
    const std::size_t ahead = next_line_ahead(r, first);
    const std::int64_t steady = steady_indentation_of(r);
    const row_line line = row_line_across(r, m, first, ahead, indentation, steady);
    if (line.length == 0 ||
        !merge_line_put_together(r, m, a, a_ended, line, ahead, steady, m.limits))
        return line_merge::not_taken;
    return line_merge::merged;
}

// The line cut by the block's end that merge_following_lines has not looked at (at next,
// ahead bytes of it in the block, which hold no line end), looked at in the block after
// all: whether it may begin a row line and runs on into the next block, and its
// indentation.
[[gnu::noinline]] row_line look_at_cut_line(merge_state& m, const std::uint8_t* next,
                                            std::size_t ahead)
{
    return look_at_row_line_in(m.src.line_row, next, ahead);
}

// The next line, at next, when merge_following_lines stopped at it because it runs on
// into the next block: merge_rows would now take the old raster's next row (no old groups
// are copied, the source standing at a row's start) and merge the line with it
// (merge_row_line_across), as is done here. The reader stands at the line, passed over the
// lines merged before it, the last at last (last_length bytes; nullptr: none), and nothing
// has changed the indentation the reader takes as steady since the block was begun
// (steady, as merge_following_lines has it), so that the checks of the line's indentation
// come to comparing it with that; limits: m.limits. False when the line is not merged: it
// is left for merge_row_line, which comes to the same, the reader standing on the last
// line merged as take_line leaves it (m.runs_on_line is next still, and m.last_line the
// line merged last, as merge_row_line wants them).
//
// The line cut by the block's end that merge_following_lines has not looked at (its
// indentation not_looked_at) is put together across the blocks' end at once, with the
// indentation its blanks in the block give (-1 when they go on to the block's end). When
// it is a row line, its first bytes in the block are those that look_at_row_line_in would
// have found to run on with that indentation (a row line's characters up to any place; a
// hexadecimal row's digits up to there have no more black runs than the whole row), and
// it is merged, or not, as above. Otherwise it is looked at in the block after all, the
// reader back where it stood: when it runs on, it goes on as above; when not, the lines
// merged before it were all there is, and the reader is left on the last of them as
// take_line leaves it (the line is the next one, as merge_row_line wants it).
[[gnu::flatten]] bool merge_next_line_across(chr_reader& r, merge_state& m,
                                              const std::uint8_t* next,
                                              const std::uint8_t* last, int last_length,
                                              std::int64_t steady,
                                              const merged_row_limits& limits)
{
    bool unlooked = m.runs_on_indentation == not_looked_at;
    raster_source& src = m.src;
    const bool a_ended = m.old.ended;
    const old_row a = next_old_row(m);
    const std::size_t ahead = r.chr_file.count - r.chr_file.index;
    const std::uint32_t block = r.chr_file.position;
    int indentation = m.runs_on_indentation;
    if (unlooked) {
        const int blanks = whole_rows_detail::indentation_of(next);
        indentation = blanks < static_cast<int>(ahead) ? blanks : -1;
    }
    for (;;) {
        // As merge_row_line_across has them: the indentation found in the block passes
        // quietly (or is not known there), and the line put together is a row line whose
        // indentation does.
        if (indentation < 0 || line_passes_quietly(r, indentation, steady)) {
            const row_line line = row_line_across(r, m, next, ahead, indentation, steady);
            if (line.length > 0) {
                if (merge_line_put_together(r, m, a, a_ended, line, ahead, steady, limits)) {
                    m.runs_on_line = nullptr;
                    return true;
                }
                if (unlooked) {
                    // The line runs on, as looking at it in the block would have found.
                    m.runs_on_line = next;
                    m.runs_on_block = block;
                    m.runs_on_indentation = indentation;
                    unlooked = false;
                }
            }
        }
        if (!unlooked)
            break;
        unlooked = false;
        const row_line info = look_at_cut_line(m, next, ahead);
        if (!info.runs_on) {
            m.runs_on_line = nullptr;
            if (last != nullptr)
                stand_after_passed_line(r, static_cast<std::size_t>(last - r.text.data),
                                        static_cast<std::size_t>(last_length));
            return false;
        }
        m.runs_on_line = next;
        m.runs_on_block = block;
        m.runs_on_indentation = info.indentation;
        indentation = info.indentation;
    }
    src.no_row_line = true;  // read_row_item, which reads on from here, knows
    if (last != nullptr)
        stand_after_passed_line(r, static_cast<std::size_t>(last - r.text.data),
                                static_cast<std::size_t>(last_length));
    return false;
}

// The bytes of the whole lines among the ahead bytes of the block read from first on, as
// next_line_ahead gives them: up to the last carriage return, line feed or byte 26 there,
// when the block is full (its sentinel after them) and the last line, cut by the block's
// end, is not too long. Otherwise all of them. Text is almost all printable and lines are
// short beside the block: the bytes are searched thirty-two at a time from the block's
// end back (its size is a multiple of that) for control characters, and the search gives
// up at one that ends no line.
std::size_t whole_lines_ahead(const std::uint8_t* first, std::size_t ahead)
{
    static_assert(text_buf_size % 32 == 0);
    constexpr std::uint32_t line_ends =
        1u << carriage_return | 1u << line_feed | 1u << text_end_byte;
    if (first[ahead] != carriage_return)
        return ahead;
    std::size_t end = ahead;
    while (end >= 32) {
        end -= 32;
        const std::uint8_t* const p = first + end;
#if defined(__SSE2__)
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i most = _mm_set1_epi8(text_end_byte);
        const std::uint32_t controls =
            static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, most), low))) |
            static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(high, most), high)))
                << 16;
#else
        std::uint32_t controls = 0;
        for (int k = 0; k < 32; ++k)
            if (p[k] <= text_end_byte)
                controls |= 1u << k;
#endif
        if (controls != 0) {
            const int last = std::bit_width(controls) - 1;
            return (line_ends >> p[last] & 1) != 0 ? end + static_cast<std::size_t>(last) + 1
                                                   : ahead;
        }
    }
    return ahead;
}

line_merge merge_row_line(kestrine_run& run, merge_state& m, const old_row& a, bool a_ended)
{
    chr_reader& r = run.reader;
    raster_source& src = m.src;
    const std::uint8_t* const last = m.last_line;
    m.last_line = nullptr;
    if (m.exclusive || src.kind != rows_from_text || src.row_state != row_item_needed ||
        src.retake || r.scan_char != ' ')
        return line_merge::not_taken;
    whole_row& row = src.line_row;
    // The next line, when merge_following_lines stopped at it: it runs on into the next
    // block, so that it repeats no line.
    const std::uint8_t* next = nullptr;
    const std::size_t ahead_here = next_line_ahead(r, next);
    const bool looked = m.runs_on_line != nullptr && next == m.runs_on_line &&
                        r.chr_file.position == m.runs_on_block;
    m.runs_on_line = nullptr;
    if (looked)
        return merge_row_line_across(r, m, a, a_ended, next, m.runs_on_indentation);
    std::size_t ahead = 0;
    const std::uint8_t* first = last == nullptr ? nullptr : repeated_row_line(r, m, last, ahead);
    row_line line;
    if (first != nullptr) {
        if (merge_same_row_line(r, m, first, ahead, a, a_ended))
            return line_merge::merged;
        // Over another old row: merged as usual, the line's runs known already.
        line.length = m.last_length;
        line.indentation = m.last_indentation;
    } else {
        first = next;
        line = look_at_row_line_in(row, first, ahead_here);
        if (line.length == 0) {
            if (line.runs_on)
                return merge_row_line_across(r, m, a, a_ended, first, line.indentation);
            src.no_row_line = true;  // read_row_item, which reads on from here, knows
            return line_merge::not_taken;
        }
    }
    if (!merged_row_fits(m, a, row, m.limits))
        return line_merge::not_taken;
    const std::uint32_t block = r.chr_file.position;
    if (!take_line(r, static_cast<std::size_t>(line.length), line.indentation))
        return line_merge::not_taken;
    end_merged_line(r, m, a, a_ended, first, line, block);
    return line_merge::merged;
}

// After merge_row_line has merged a row line: the row lines after it in the block,
// merged one after the other as merge_row_line would merge each of them in turn, as long
// as each is merged (rather than left to the usual way) and has
// the indentation of the first of them, one that take_line reads without a word. The
// reader only moves at the end of the block, over all of them at once (pass_lines, then
// take_line for the last), which leaves it as taking them one by one would; a line that
// is not merged here is left for merge_row_line, the state as it expects it.
// A line that stops them because it runs on into the next block is the line that
// merge_rows has merge_row_line merge next: it is merged here as merge_row_line would
// (merge_next_line_across), and the lines after it, in the new block, are merged the same
// way, block after block.
// In a full block only the whole lines are looked at here (whole_lines_ahead): the line
// cut by the block's end is left for merge_next_line_across, which puts it together
// across the blocks' end at once. Up to there the lines are looked at as within all the
// bytes of the block: the bytes from a line on up to its line end, and the equal lines
// after it, are the same, and no line before it runs on.
// Kept out of line: in merge_rows its loop has fewer registers to spare.
[[gnu::noinline]] void merge_following_lines(kestrine_run& run, merge_state& m)
{
    chr_reader& r = run.reader;
    raster_source& src = m.src;
    raster_store& s = *m.store;
    whole_row& row = src.line_row;
    if (m.last_line == nullptr)
        return;
    const merged_row_limits limits = m.limits;
    const std::uint8_t* first = nullptr;
    std::size_t full = next_line_ahead(r, first);
    // After a line merged across a block's end the reader stands at its line end, with
    // nothing more of the line to read: only the text is to be looked at. (The line merged
    // last is then that line.)
    while (full != 0) {
        const std::size_t ahead = whole_lines_ahead(first, full);
        if (ahead != full) {
            // The lines stop at the line cut by the block's end when they get there.
            m.runs_on_line = first + ahead;
            m.runs_on_block = r.chr_file.position;
            m.runs_on_indentation = not_looked_at;
        }
        const std::uint8_t* const block_end = first + ahead;
        const std::uint32_t block = r.chr_file.position;
        // The line merged last when it lies in this block (nullptr otherwise).
        const std::uint8_t* last_here = block == m.last_block ? m.last_line : nullptr;
        const std::int64_t steady = steady_indentation_of(r);
        const std::uint8_t* line = first;  // the next line
        // Lines merged here; once there are any, the last of them is m.last_line (its length
        // and indentation m.last_length and m.last_indentation).
        std::int64_t merged = 0;
        // Once a line is merged, the lines after it must have its indentation, which passed.
        auto quiet = [&](int k) {
            if (merged > 0)
                return k == m.last_indentation;
            return k >= chr_piece_size || k == steady;
        };
        // A row line within the block has fewer characters than the block, each at most four
        // columns: when the columns from the row's origin on have room for that many, every
        // run of every such line ends within the limit.
        // Each line merged adds one row, and the block has fewer lines than bytes: when the
        // rows so far leave room for that many, every row merged here is within the height.
        const bool within =
            m.src.row_origin + 4 * static_cast<std::int64_t>(text_buf_size) <= limits.most_end &&
            m.rows + static_cast<std::int64_t>(text_buf_size) <= limits.most_rows;
        // The room's limit for each line (reread) is kept at hand rather than in m.reread:
        // next_old_row sets that again before anything reads it, wherever the rows are merged
        // next, so the limit once a row's old pairs are used up is not kept either.
        while (line < block_end) {
            const bool a_ended = m.old.ended;
            std::int64_t reread = 0;
            const old_row a = next_old_row(m, reread);
            const std::size_t left = static_cast<std::size_t>(block_end - line);

            // A line that repeats the one merged last.
            const std::size_t last_length = static_cast<std::size_t>(m.last_length);
            bool repeated = false;
            if (last_here != nullptr && left >= last_length &&
                same_row_line(line, last_here, last_length)) {
                const std::uint8_t after = line[last_length];
                if ((after == carriage_return || after == line_feed || after == text_end_byte) &&
                    !(last_length == left && after != text_end_byte)) {
                    if (after == text_end_byte || !quiet(m.last_indentation))
                        break;
                    repeated = true;
                }
            }
            row_line info;
            if (repeated) {
                info.length = m.last_length;
                info.indentation = m.last_indentation;
                // (The old row's pairs are nullptr when the old raster has ended.)
                if (a.pairs == m.last_pairs) {
                    // The same old row as under the line before: one more row of the last
                    // group, with the lines after it that repeat it as well.
                    const std::int64_t runs = a.count + row.count;
                    if (runs > 0 && reread - s.cell_count - 2 * (runs - 1) < merge_margin)
                        break;
                    std::int64_t most = limits.most_rows - m.rows;
                    if (!a_ended)
                        most = std::min(most, a.repeats + 1);
                    if (most < 1)
                        break;
                    const std::uint8_t* last = line;
                    const std::int64_t lines =
                        most == 1 ? 1
                                  : count_repeated_lines(last, info.length, block_end, most);
                    std::int32_t* const cells = s.raster_cells.get();
                    cells[s.group_start] = static_cast<std::int32_t>(
                        static_cast<std::int64_t>(cells[s.group_start]) - lines);
                    s.min_y = static_cast<std::int32_t>(static_cast<std::int64_t>(s.min_y) - lines);
                    m.rows += lines;
                    if (!a_ended)
                        pass_old_rows(m.old, a, lines);
                    merged += lines;
                    m.last_line = last;
                    last_here = last;
                    line = after_line_end(last, info.length, block_end);
                    continue;
                }
                // Over another old row: merged as usual, the line's runs known already.
            } else {
                info = look_at_row_line_in(row, line, left);
                if (info.length == 0 && info.runs_on) {
                    m.runs_on_line = line;
                    m.runs_on_block = block;
                    m.runs_on_indentation = info.indentation;
                }
                if (info.length == 0 || !quiet(info.indentation))
                    break;
                // The last line of the text: merge_row_line takes it. (A repeated line is
                // never the last: the text's end after it stopped the lines above.)
                if (line[info.length] == text_end_byte)
                    break;
            }
            if (!merged_row_fits(m, a, row, limits, reread, within))
                break;
            ++merged;
            write_union_row(m, a, row);
            m.last_line = line;
            m.last_pairs = a.pairs;
            m.last_length = info.length;
            m.last_indentation = info.indentation;
            last_here = line;
            if (!a_ended)
                pass_old_rows(m.old, a, 1);
            line = after_line_end(line, info.length, block_end);
        }
        // The line after them, when they stopped at it because it runs on into the next block
        // (merge_row_line goes on from there the same way: it is the next line).
        const std::uint8_t* const final = merged == 0 ? nullptr : m.last_line;
        const int final_length = m.last_length;
        const int indentation = m.last_indentation;
        const std::uint8_t* const next =
            merged == 0 ? first : after_line_end(final, final_length, block_end);
        const bool across = m.runs_on_line == next && m.runs_on_block == block;
        if (merged > 0) {
            // The reader over the lines merged, as take_line would have taken them; when the
            // line after them is to be read across, the last is passed over as well. Their
            // indentation passed as steady (or too deep to be checked), as it still is.
            if (across) {
                pass_steady_lines(r, static_cast<std::size_t>(next - first), merged, indentation);
            } else {
                if (merged > 1)
                    pass_steady_lines(r, static_cast<std::size_t>(final - first), merged - 1,
                                      indentation);
                take_line(r, static_cast<std::size_t>(final_length), indentation);
            }
            r.scan_char = ' ';
            r.string_byte = row.hex ? 0 : '\'';
            src.row_pos = src.row_origin;
            src.repeats = 0;
            m.last_block = block;
        }
        if (!across || !merge_next_line_across(r, m, next, merged > 0 ? final : nullptr,
                                               final_length, steady, limits))
            break;
        full = text_ahead(r.chr_file, first);
    }
    // The line cut by the block's end, when the lines stopped before it, is no line at which
    // they stopped (merge_next_line_across has dealt with it when they got there).
    if (m.runs_on_indentation == not_looked_at)
        m.runs_on_line = nullptr;
}

// The source's next row, when it is a whole row (read_row_item has found it).
bool whole_row_ahead(kestrine_run& run, raster_source& src)
{
    if (src.kind != rows_from_text)
        return false;
    while (src.row_state == row_item_needed)
        read_row_item(run, src);
    return src.row_state == in_whole_row;
}

// An old row merged with the source's row whose first item is b, item by item; b is
// left at the source row's end.
bool merge_row_items(kestrine_run& run, merge_state& m, const old_row& a, row_item& b)
{
    if (b.kind != item_kind::black_run)
        return a.count == 0 || copy_old_pairs(m, a);
    if (a.count > 0)
        return merge_row(run, m, a, b);
    m.reread = a.reread_after;
    do {
        if (!emit_stretch(m, b.a, b.b))
            return false;
        b = next_source_item(run, m.src);
    } while (b.kind == item_kind::black_run);
    return true;
}

// Merges the old raster and the source row by row; false when the store is too small.
// Each merged row takes one row of each stream (a stream that has ended gives white
// rows); rows that are alike in both streams are merged once and ended together.
bool merge_rows(kestrine_run& run, merge_state& m)
{
    row_item b = end_of_stream;
    bool b_ended = false;
    for (;;) {
        // White source rows: the old row groups beside them at once.
        if (!m.old.ended && m.src.kind == rows_from_text && (b_ended || m.src.row_state > 0)) {
            const std::int64_t copied = copy_old_groups(m, b_ended ? endless : m.src.row_state);
            if (!b_ended)
                m.src.row_state -= copied;
        }
        const bool a_ended = m.old.ended;
        const old_row a = next_old_row(m);
        if (!b_ended) {
            if (merge_row_line(run, m, a, a_ended) == line_merge::merged) {
                merge_following_lines(run, m);
                continue;
            }
        }
        bool b_runs = false;
        if (!b_ended && whole_row_ahead(run, m.src) && merge_whole_row(run.reader, m, a)) {
            b_runs = true;
            b = end_of_row;
        } else {
            if (!b_ended)
                b = next_source_item(run, m.src);
            b_ended = b.kind == item_kind::stream_end;
            if (a_ended && b_ended)
                return true;
            b_runs = b.kind == item_kind::black_run;
            if (!merge_row_items(run, m, a, b))
                return false;
        }
        m.reread = a.reread_after;
        b_ended = b.kind == item_kind::stream_end;

        // The row's end: the rows after it that are alike in both streams end with it.
        const bool a_runs = a.count > 0;
        const bool a_stream_end = a_ended || a.last;
        if (a_stream_end && b_ended)
            return !(a_runs || b_runs) || emit_row_end(m, 1);
        const std::int64_t same_a = a_stream_end ? (a_runs ? 0 : endless) : a.repeats;
        const std::int64_t same_b = b_ended ? (b_runs ? 0 : endless) : source_repeats(m.src);
        const std::int64_t n = 1 + std::min(same_a, same_b);
        if (!emit_row_end(m, n))
            return false;
        if (m.copy_length > 0) {
            // A whole row on a line of its own: the line after it may repeat it.
            if (n == 1) {
                m.last_line = m.line_copy;
                m.last_pairs = a_ended ? nullptr : a.pairs;
                m.last_block = run.reader.chr_file.position;
                m.last_length = m.copy_length;
                m.last_indentation = m.copy_indentation;
            }
            m.copy_length = 0;
        }
        if (!a_ended)
            pass_old_rows(m.old, a, n);
        if (!b_ended)
            skip_source_rows(m.src, n - 1);
    }
}

bool beyond_limit(std::int64_t v)
{
    return v < -largest_coordinate || v > largest_coordinate;
}

} // namespace

void raster_overflow(kestrine_run& run)
{
    scan_error(run.reader, "Sorry, this raster was too large for me [max_row=" +
                               std::to_string(run.store.max_row) + "]");
    run.store.max_x = 0;
}

void read_raster_list(kestrine_run& run)
{
    raster_store& s = run.store;
    const int code = run.properties.cur_property;
    merge_state m;
    m.store = &s;
    m.src.kind = (code - prop_raster) / 2;
    m.exclusive = (code - prop_raster) % 2 == 1;

    std::int64_t x = read_integer(run, -largest_magnitude);
    std::int64_t y = read_integer(run, -largest_magnitude);
    if (m.src.kind == saved_raster) {
        // COPY D 0 D 0 puts the saved raster back where it was saved.
        x += s.global_x_offset;
        y += s.global_max_y;
    }
    std::int64_t kept_above = 0;  // old rows above the source kept where they are
    if (beyond_limit(x) || beyond_limit(y)) {
        raster_overflow(run);
        return;
    }
    if (s.max_x == 0) {
        s.x_offset = static_cast<std::int32_t>(x);
        s.max_y = static_cast<std::int32_t>(y);
    } else {
        // The raster with the list's corner must stay within the limits: its width
        // counted from the new left edge, and its height from the new upper edge.
        const std::int64_t left = std::int64_t{s.x_offset} + s.min_x;
        const std::int64_t right = std::int64_t{s.x_offset} + s.max_x;
        if (right - std::min(left, x) > INT32_MAX ||
            std::max<std::int64_t>(s.max_y, y) - s.min_y > largest_coordinate) {
            raster_overflow(run);
            return;
        }
        if (left > x)
            s.min_x = static_cast<std::int32_t>(x - s.x_offset);  // the left edge moves to x
        // The old raster's max_x as its columns are counted while it is merged: as they
        // stand when groups above are kept (min_x 0), else as the lift counts them.
        m.old_max_x = s.max_x;
        if (m.src.kind == rows_from_text && y < s.max_y && s.min_x == 0)
            kept_above = keep_old_groups_above(m, s.max_y - y);
        if (kept_above == 0) {
            std::int32_t first = lift_raster(s, static_cast<std::int32_t>(y));
            if (first < 0) {
                raster_overflow(run);
                return;
            }
            start_cell_rows(m.old, s.raster_cells.get(), first, 0, 0);
            m.old_max_x = s.max_x;
        }
    }
    m.src.row_origin = x - s.x_offset;
    const std::int64_t rows_above = s.max_y - y;  // the source starts this far down
    switch (m.src.kind) {
    case rows_from_text:
        m.src.row_state = rows_above - kept_above;
        break;
    case rectangle:
        m.src.width = read_integer(run, 1);
        m.src.rows_left = read_integer(run, 1);
        m.src.white_before = rows_above;
        break;
    default:
        if (s.global_start != s.max_row)
            start_cell_rows(m.src.saved, s.raster_cells.get(), s.global_start + 1, rows_above,
                            m.src.row_origin);
        break;
    }

    if (kept_above == 0) {
        begin_rows(s, s.max_y);
        m.row_slot = s.cell_count;
    }
    m.limits = merged_row_limits_of(s);
    if (!merge_rows(run, m)) {
        raster_overflow(run);
        return;
    }
    finish_rows(s);
}
