#include "raster_lists.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "kestrine.h"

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

bool is_paren(std::uint8_t c)
{
    return c == '(' || c == ')';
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
        src.row_state = in_quoted_row;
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
    std::int64_t s = src.row_pos - 1;
    std::uint8_t c = ' ';
    while (c == ' ') {
        ++s;
        if (!next_string_char(r))
            src.row_state = row_item_needed;
        c = r.string_byte;
    }
    std::int64_t e = s;
    while (c == '*') {
        ++e;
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

// Writing the merged raster: stretches are counted from where the previous stretch
// ended; touching stretches join into one pending run, written once a white gap
// follows or the row ends.
struct merge_state {
    raster_store* store = nullptr;
    cell_rows old;
    raster_source src;
    bool exclusive = false;
    std::int64_t o1 = 0;          // the pending black run, counted from the end of the
    std::int64_t o2 = 0;          // last run written in the row
    std::int64_t row_end = 0;     // the end column of the runs written in the row
    std::int64_t row_runs = 0;    // runs written in the row
    std::int32_t row_slot = 0;    // cell_count when the row began
    std::int64_t rows = 0;        // rows finished
};

// The cell below which the merged raster may grow: everything from the old raster's
// current row group up (or the saved raster, once the old raster is used up) is
// still to be read.
std::int64_t reread_cell(const merge_state& m)
{
    return m.old.ended ? m.store->global_start : m.old.group - 1;
}

bool write_pending(merge_state& m)
{
    raster_store& s = *m.store;
    if (reread_cell(m) - s.cell_count < merge_margin)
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
        reread_cell(m) - s.cell_count - 2 * (m.row_runs - 1) < merge_margin)
        return false;
    m.rows += n;
    m.o1 = m.o2 = 0;
    m.row_end = 0;
    m.row_runs = 0;
    m.row_slot = s.cell_count;
    return true;
}

// Merges the old raster and the source row by row; false when the store is too small.
// Rows that are alike in both streams are merged once and ended together.
bool merge_rows(kestrine_run& run, merge_state& m)
{
    row_item a;
    row_item b;
    bool need_a = true;
    bool need_b = true;
    bool a_runs = false;  // the stream gave black runs in the row being merged
    bool b_runs = false;
    for (;;) {
        if (need_a) {
            a = next_cell_item(m.old);
            need_a = false;
            a_runs = a_runs || a.kind == item_kind::black_run;
        }
        if (need_b) {
            b = next_source_item(run, m.src);
            need_b = false;
            b_runs = b_runs || b.kind == item_kind::black_run;
        }
        if (a.kind == item_kind::stream_end && b.kind == item_kind::stream_end)
            return !(a_runs || b_runs) || emit_row_end(m, 1);
        const bool a_run = a.kind == item_kind::black_run;
        const bool b_run = b.kind == item_kind::black_run;
        if (!a_run && !b_run) {
            // A stream that has ended gives white rows from then on.
            const std::int64_t same_a =
                a.kind == item_kind::stream_end ? (a_runs ? 0 : endless) : m.old.repeats;
            const std::int64_t same_b =
                b.kind == item_kind::stream_end ? (b_runs ? 0 : endless) : m.src.repeats;
            std::int64_t n = 1 + std::min(same_a, same_b);
            if (!emit_row_end(m, n))
                return false;
            if (a.kind == item_kind::row_end) {
                skip_cell_rows(m.old, n - 1);
                need_a = true;
            }
            if (b.kind == item_kind::row_end) {
                skip_source_rows(m.src, n - 1);
                need_b = true;
            }
            a_runs = b_runs = false;
        } else if (!b_run) {
            if (!emit_stretch(m, a.a, a.b))
                return false;
            need_a = true;
        } else if (!a_run) {
            if (!emit_stretch(m, b.a, b.b))
                return false;
            need_b = true;
        } else {
            // Two black runs from the same column.
            std::int64_t p = std::min(a.a, b.a);
            std::int64_t q = std::min(a.b, b.b);
            if (m.exclusive) {
                if (a.a == b.a)
                    p = q;  // the common part turns white
                else if (b.a < a.a && a.a < q)
                    q = a.a;
                else if (a.a < b.a && b.a < q)
                    q = b.a;
            }
            if (!emit_stretch(m, p, q))
                return false;
            a.b -= q;
            if (a.b > 0)
                a.a = std::max<std::int64_t>(a.a - q, 0);
            else
                need_a = true;
            b.b -= q;
            if (b.b > 0)
                b.a = std::max<std::int64_t>(b.a - q, 0);
            else
                need_b = true;
        }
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
        std::int32_t first = lift_raster(s, static_cast<std::int32_t>(y));
        if (first < 0) {
            raster_overflow(run);
            return;
        }
        start_cell_rows(m.old, s.raster_cells.get(), first, 0, 0);
    }
    m.src.row_origin = x - s.x_offset;
    const std::int64_t rows_above = s.max_y - y;  // the source starts this far down
    switch (m.src.kind) {
    case rows_from_text:
        m.src.row_state = rows_above;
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

    begin_rows(s, s.max_y);
    m.row_slot = s.cell_count;
    if (!merge_rows(run, m)) {
        raster_overflow(run);
        return;
    }
    finish_rows(s);
}
