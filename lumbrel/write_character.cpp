#include "write_character.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "decode_raster.h"
#include "fixed_point.h"

namespace {

// The raster's place: columns x0 .. x1 - 1, rows top_y down, h of them.
struct raster_geometry {
    std::int64_t x0 = 0, x1 = 0;
    std::int64_t top_y = 0;
    std::int64_t h = 0;
};

struct strip_result {
    std::int64_t next = 0;  // the leftmost black column right of the strip
    raster_end end;
};

// A RASTER list being written, a strip's rows one step of rows alike at a time.
struct strip_lines {
    std::int64_t left = 0;   // the strip's first column
    bool open = false;       // the list is open: a row with a black pixel came
    std::int64_t blank = 0;  // white rows waiting to be written
};

// The rows of y down, rows of them, alike, each showing the line row holds (a
// row_buffer or a bit_row_line): the list is opened at the first row with a black pixel,
// and white rows are kept back until a black one follows them (one as a white line, more
// as a SKIP list), so that white rows at the list's end are not written.
template <typename Row>
[[gnu::always_inline]] inline void put_strip_rows(chr_writer& chr, strip_lines& s,
                                                  const Row& row, std::int64_t y,
                                                  std::int64_t rows)
{
    if (row.last >= 0 && !s.open) {
        chr_open(chr, "RASTER");
        chr_decimal(chr, s.left);
        chr_decimal(chr, y);
        s.open = true;
        s.blank = 0;
    }
    if (!s.open)
        return;
    if (row.last < 0) {
        s.blank += rows;
        return;
    }
    for (std::int64_t k = 0; k < rows; ++k) {
        if (s.blank == 0) {
            write_text(chr.file, row_line(row));  // a new line and the row
            continue;
        }
        chr_new_line(chr);
        if (s.blank == 1) {
            chr_text(chr, row.hex ? "H00" : "''");
            chr_new_line(chr);
        } else {
            chr_open(chr, "SKIP");
            chr_decimal(chr, s.blank);
            chr_close(chr);
        }
        s.blank = 0;
        write_text(chr.file, row_text(row));
    }
}

// One strip from column left: every run of the raster is taken, the strip's pixels
// are written as one RASTER list starting at its first row with a black pixel.
strip_result write_strip(lumbrel_run& run, const raster_geometry& g, std::int64_t left,
                         raster_decoder d)
{
    chr_writer& chr = run.chr;
    const bool hex = g.x1 - left > widest_text_rest;
    const std::int64_t right = std::min(left + (hex ? hex_strip_width : text_strip_width), g.x1);
    const std::int64_t row_width = g.x1 - g.x0;
    // The rows are lines of the RASTER list, one level deeper than the character's.
    row_buffer row;
    start_row_buffer(row, chr.chr_level + 1, hex, static_cast<int>(right - left));

    strip_result result;
    result.next = g.x1;
    strip_lines lines;
    lines.left = left;
    std::int64_t y = g.top_y;
    std::int64_t rows_left = g.h;
    while (rows_left > 0) {
        std::int64_t rows = 1;  // rows alike, handled in this step
        if (d.repeat_count > 0) {
            // Copies of the row just decoded: its buffer stays as it is.
            rows = std::min<std::int64_t>(d.repeat_count, rows_left);
            d.repeat_count -= static_cast<std::int32_t>(rows);
        } else if (!d.black && d.remainder >= row_width) {
            // A white run covering whole rows: they are taken at once, so that a
            // tall raster of few runs costs little.
            rows = std::min(d.remainder / row_width, rows_left);
            d.remainder -= rows * row_width;
            row.last = -1;
        } else {
            skip_pixels(d, left - g.x0);
            decode_row(d, row);
            result.next = std::min(result.next, first_black_column(d, right, g.x1 - right));
        }
        put_strip_rows(chr, lines, row, y, rows);
        y -= rows;
        rows_left -= rows;
    }
    if (lines.open)
        chr_close(chr);
    result.end.position = d.position;
    result.end.repeat_count = d.repeat_count;
    return result;
}

// ---- Wide rasters held as their rows' black stretches (raster_rows)

// A raster is held as stretches only when it is wider than three hexadecimal strips:
// a narrower one has too few strips to make up for decoding whole rows, and its strips
// go through the runs.
constexpr std::int64_t least_stretch_row_width = 3 * hex_strip_width;

// A RASTER list being written from rows held as stretches.
struct bit_strip {
    strip_lines lines;
    bit_row_line row;
};

// The strip from column left: its form and width as write_strip gives them.
void start_bit_strip(bit_strip& s, const chr_writer& chr, const raster_geometry& g,
                     std::int64_t left)
{
    const bool hex = g.x1 - left > widest_text_rest;
    const std::int64_t right = std::min(left + (hex ? hex_strip_width : text_strip_width), g.x1);
    s.lines = strip_lines{left, false, 0};
    start_bit_row_line(s.row, chr.chr_level + 1, hex, static_cast<int>(right - left));
}

// The blocks of 2^shift columns that the strip covers (columns counted from x0).
std::uint64_t blocks_of(const bit_strip& s, std::int64_t x0, int shift)
{
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    const std::int64_t first = s.lines.left - x0;
    const std::int64_t last = first + s.row.width - 1;
    return (ones << (first >> shift)) & (ones >> (63 - (last >> shift)));
}

// The whole raster through its rows' stretches: the first strip decodes every row whole
// into the store and writes its own columns as it goes, so that a fault in the raster
// stops the run with the same rows written as write_strip would have; the further
// strips are made from the store. For a raster the store has no room for, only the
// first strip is written: next is the leftmost black column right of it, where
// write_strip is to go on (x1 when every strip is written).
strip_result write_stretch_strips(lumbrel_run& run, const raster_geometry& g,
                                const raster_decoder& fresh)
{
    constexpr int words = bit_row_line::words;
    constexpr std::uint64_t every_block = ~std::uint64_t{0};
    chr_writer& chr = run.chr;
    const std::int64_t row_width = g.x1 - g.x0;
    std::int32_t* const ends = run.rows.ends.get();
    raster_step* const steps = run.rows.steps.get();
    std::uint64_t* const columns = run.rows.columns.get();
    std::fill_n(columns, (row_width + 63) >> 6, std::uint64_t{0});
    std::int32_t end_count = 0;
    std::int32_t step_count = 0;
    bool kept = true;  // every row so far is in the store

    // Columns in 64 blocks at most, for telling which strips a row changes.
    int block_shift = 0;
    while ((row_width - 1) >> block_shift >= 64)
        ++block_shift;

    raster_decoder d = fresh;
    bit_strip s;
    start_bit_strip(s, chr, g, g.x0);
    std::int64_t y = g.top_y;
    std::int64_t rows_left = g.h;
    while (rows_left > 0) {
        std::int64_t rows = 1;
        if (d.repeat_count > 0) {
            // Copies of the row just decoded, which is the last step.
            rows = std::min<std::int64_t>(d.repeat_count, rows_left);
            d.repeat_count -= static_cast<std::int32_t>(rows);
            if (kept)
                steps[step_count - 1].rows += static_cast<std::int32_t>(rows);
        } else if (!d.black && d.remainder >= row_width) {
            rows = std::min(d.remainder / row_width, rows_left);
            d.remainder -= rows * row_width;
            const std::uint64_t white[words] = {};
            take_row_pixels(s.row, white);
            kept = kept && step_count < max_raster_steps;
            if (kept) {
                steps[step_count++] = raster_step{static_cast<std::int32_t>(rows), end_count,
                                                  end_count, every_block};
            }
        } else {
            std::uint64_t pixels[words] = {};
            const std::int32_t from = end_count;
            const bool fits = decode_stretch_row(d, row_width, s.row.width, pixels, columns, ends,
                                                 end_count, kept ? max_stretch_ends : 0);
            kept = kept && fits && step_count < max_raster_steps;
            if (kept) {
                // A row after white rows (or the first) differs everywhere.
                std::uint64_t changed = every_block;
                if (step_count > 0 && steps[step_count - 1].to > steps[step_count - 1].from) {
                    const raster_step& before = steps[step_count - 1];
                    changed = changed_blocks(ends + before.from, before.to - before.from,
                                             ends + from, end_count - from, block_shift);
                }
                steps[step_count++] = raster_step{1, from, end_count, changed};
            }
            take_row_pixels(s.row, pixels);
        }
        put_strip_rows(chr, s.lines, s.row, y, rows);
        y -= rows;
        rows_left -= rows;
    }
    if (s.lines.open)
        chr_close(chr);
    strip_result result;
    result.end.position = d.position;
    result.end.repeat_count = d.repeat_count;
    result.next = g.x1;

    std::int64_t next = first_black_bit(columns, s.row.width, row_width);
    if (!kept) {
        if (next >= 0)
            result.next = g.x0 + next;
        return result;
    }
    // The further strips, each from the leftmost black column right of the last.
    while (next >= 0) {
        const std::int64_t left = next;
        start_bit_strip(s, chr, g, g.x0 + left);
        const std::int64_t width = s.row.width;
        const std::uint64_t strip_blocks = blocks_of(s, g.x0, block_shift);
        y = g.top_y;
        for (std::int32_t i = 0; i < step_count; ++i) {
            raster_step& step = steps[i];
            if ((step.changed & strip_blocks) != 0) {
                while (step.from < step.to && ends[step.from + 1] <= left)
                    step.from += 2;
                std::uint64_t pixels[words] = {};
                stretch_pixels(ends, step.from, step.to, left, width, pixels);
                take_row_pixels(s.row, pixels);
            }
            put_strip_rows(chr, s.lines, s.row, y, step.rows);
            y -= step.rows;
        }
        if (s.lines.open)
            chr_close(chr);
        next = first_black_bit(columns, left + width, row_width);
    }
    return result;
}

} // namespace

void write_char_metrics(lumbrel_run& run, const char_metrics& m)
{
    chr_writer& chr = run.chr;
    chr_open(chr, "CHARWD");
    chr_fix_word(chr, run.tfm.tfm_width[m.slot]);
    if (m.pixwd_differs) {
        chr_open(chr, "PIXWD");
        chr_scaled(chr, run.pix_width[m.slot]);
    }
    chr_open(chr, "CHARDX");
    if (m.dx % scaled_unity == 0) {
        chr_decimal(chr, m.dx / scaled_unity);
        chr_close(chr);
    } else {
        chr_scaled(chr, m.dx);
    }
    if (m.dy != 0) {
        chr_open(chr, "CHARDY");
        chr_scaled(chr, m.dy);
    }
}

void write_missing_character(lumbrel_run& run, int code)
{
    chr_writer& chr = run.chr;
    if (chr.chr_level == 0) {
        chr_open(chr, "COMMENT MISSING");
        chr_new_line(chr);
    }
    const int i = run.tfm.width_index[code];
    chr_open(chr, "CHARACTER");
    chr_char_code(chr, code);
    chr_new_line(chr);
    chr_open(chr, "CHARWD");
    chr_fix_word(chr, run.tfm.tfm_width[i]);
    chr_open(chr, "PIXWD");
    chr_scaled(chr, run.pix_width[i]);
    chr_open(chr, "CHARDX");
    chr_decimal(chr, whole_pixels(run.pix_width[i]));
    chr_close(chr);
    chr_close(chr);
}

raster_end write_raster(lumbrel_run& run, const pk_char_header& header, std::int32_t start,
                        std::int32_t end)
{
    raster_geometry g;
    g.x0 = -std::int64_t{header.hoff};
    g.x1 = g.x0 + header.w;
    g.top_y = std::int64_t{header.voff} + 1;
    g.h = header.h;

    // The first strip decodes the raster from the window, and meets any fault in it;
    // the others take the same runs again. Where the first stopped tells whether the
    // packet holds more than its raster.
    const raster_decoder fresh = start_raster(run, header.flag, start, end);
    raster_end last;
    last.position = start;
    bool first = true;
    std::int64_t next = g.x0;
    if (g.x1 - g.x0 > least_stretch_row_width && g.x1 - g.x0 <= max_stretch_row_width &&
        allocate_raster_rows(run.rows)) {
        const strip_result strip = write_stretch_strips(run, g, fresh);
        last = strip.end;
        first = false;
        next = strip.next;
    }
    while (next < g.x1) {
        strip_result strip = write_strip(run, g, next, first ? fresh : restart_raster(fresh));
        if (first)
            last = strip.end;
        first = false;
        next = strip.next;
    }
    return last;
}
