#include "decode_character.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lumbrel.h"
#include "pk_format.h"
#include "terminal.h"

namespace {

// Rows of up to 70 pixels are written as text; when more than 210 columns are left,
// hexadecimal rows of 280 pixels (70 digits) take the place of three text strips.
constexpr std::int64_t text_strip_width = 70;
constexpr std::int64_t hex_strip_width = 280;
constexpr std::int64_t widest_text_rest = 210;
constexpr int hex_strip_bytes = hex_strip_width / 8;
constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::max();

constexpr char hex_digits[] = "0123456789ABCDEF";

struct packet_header {
    std::int64_t raster_length = 0;
    int code = 0;                  // the low 8 bits of the character code
    std::int32_t extension = 0;    // the rest of a long-form code
    std::int32_t tfm = 0;          // fix_word
    std::int64_t dx = 0, dy = 0;   // scaled; dm x 65536 may exceed 32 bits
    std::int64_t w = 0, h = 0, hoff = 0, voff = 0;
};

packet_header read_packet_header(lumbrel_state& run, int flag)
{
    pk_window& w = run.window;
    packet_header p;
    switch (decode_flag(flag).form) {
    case pk_form::short_form:
        pk_need(run, 10);
        p.raster_length = (flag % 8) * 256 + pk_byte(w) - pk_short_header;
        p.code = pk_byte(w);
        p.tfm = pk_trio(w);
        p.dx = std::int64_t{pk_byte(w)} * scaled_unity;
        p.w = pk_byte(w);
        p.h = pk_byte(w);
        p.hoff = pk_signed_byte(w);
        p.voff = pk_signed_byte(w);
        break;
    case pk_form::extended_short:
        pk_need(run, 16);
        p.raster_length = std::int64_t{flag % 8 - 4} * 65536 + pk_pair(w) - pk_extended_header;
        p.code = pk_byte(w);
        p.tfm = pk_trio(w);
        p.dx = std::int64_t{pk_pair(w)} * scaled_unity;
        p.w = pk_pair(w);
        p.h = pk_pair(w);
        p.hoff = pk_signed_pair(w);
        p.voff = pk_signed_pair(w);
        break;
    case pk_form::long_form:
        pk_need(run, 36);
        p.raster_length = std::int64_t{pk_positive_quad(run)} - pk_long_header;
        p.extension = pk_signed_trio(w);
        p.code = pk_byte(w);
        p.tfm = pk_quad(w);
        p.dx = pk_quad(w);
        p.dy = pk_quad(w);
        p.w = pk_positive_quad(run);
        p.h = pk_positive_quad(run);
        p.hoff = pk_quad(w);
        p.voff = pk_quad(w);
        break;
    }
    return p;
}

// One pass over the raster: where the next raster byte is and the run under way.
// Also the nybble source of the packed numbers (next_nybble, bad_repeat_count).
struct raster_decoder {
    lumbrel_state* run = nullptr;
    const raster_tables* tables = nullptr;
    const std::uint8_t* bytes = nullptr;  // the window
    std::int32_t position = 0;            // the next raster byte
    std::int32_t end = 0;                 // the end of the packet
    bool packed = false;                  // run counts, not a bit map
    int dyn_f = 0;
    bool black = false;                   // the colour of the run under way
    std::int64_t remainder = 0;           // its pixels not yet taken; 0 = take the next
    std::int32_t repeat_count = 0;        // copies still due of the current row
    int low_nybble = -1;                  // the pending low half of a byte, or -1
    unsigned bits = 0;                    // bit map: the current byte's untaken runs

    int next_nybble()
    {
        if (low_nybble >= 0) {
            int n = low_nybble;
            low_nybble = -1;
            return n;
        }
        if (position >= end)
            bad_pk_file(*run);
        int b = bytes[position++];
        low_nybble = b & 15;
        return b >> 4;
    }

    [[noreturn]] void bad_repeat_count(pk_repeat_error) { bad_pk_file(*run); }
};

// The next run: its length in remainder, its colour in black. A bit-map byte is
// split into its runs of equal bits by table look-ups; the byte is taken complemented
// when it starts white, so its leading run is always a run of 1 bits.
inline void next_run(raster_decoder& d)
{
    if (d.packed) {
        // Most run counts carry no repeat count: their first nybble, looked at before
        // it is taken, is below 14.
        int first = d.low_nybble >= 0 ? d.low_nybble
                    : d.position < d.end ? d.bytes[d.position] >> 4
                                         : 0;
        if (first < 14)
            d.remainder = pk_number_from(d, d.dyn_f, d.next_nybble());
        else
            d.remainder = pk_run_count(d, d.dyn_f, d.repeat_count);
        d.black = !d.black;
        return;
    }
    if (d.bits == 0) {
        if (d.position >= d.end)
            bad_pk_file(*d.run);
        unsigned b = d.bytes[d.position++];
        d.black = b >= 128;
        d.bits = d.black ? b : 255 - b;
    } else {
        d.black = !d.black;
    }
    d.remainder = d.tables->lead_run[d.bits];
    d.bits = d.tables->lead_rest[d.bits];
}

void skip_pixels(raster_decoder& d, std::int64_t count)
{
    while (count > 0) {
        if (d.remainder == 0)
            next_run(d);
        std::int64_t k = std::min(d.remainder, count);
        d.remainder -= k;
        count -= k;
    }
}

// Takes the count pixels from column x on; gives the column where the first stretch
// of black pixels among them starts, or no_column.
std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count)
{
    while (count > 0) {
        if (d.remainder == 0)
            next_run(d);
        if (d.black) {
            skip_pixels(d, count);
            return x;
        }
        std::int64_t k = std::min(d.remainder, count);
        d.remainder -= k;
        count -= k;
        x += k;
    }
    return no_column;
}

// One row of one strip. Text: a character per pixel; hexadecimal: the pixels packed
// eight to a byte, the leftmost in the top bit.
struct row_buffer {
    bool hex = false;
    int width = 0;   // pixels in the strip
    int last = -1;   // last black character, or last non-zero byte; -1 = all white
    char text[text_strip_width];
    std::uint8_t bytes[hex_strip_bytes];
};

void produce_text_row(raster_decoder& d, row_buffer& row)
{
    std::memset(row.text, ' ', static_cast<std::size_t>(row.width));
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black) {
            std::memset(row.text + x, '*', static_cast<std::size_t>(k));
            row.last = x + k - 1;
        }
        d.remainder -= k;
        x += k;
    }
}

// Sets the bits of count black pixels from pixel x on: the rest of the first byte,
// whole bytes, then the head of the last byte.
void set_black_bits(const raster_tables& tables, std::uint8_t* bytes, int x, int count)
{
    int k = x >> 3;
    int room_in_byte = 8 - (x & 7);
    if (count <= room_in_byte) {
        bytes[k] |= tables.bit_mask[room_in_byte][count];
        return;
    }
    bytes[k++] |= tables.bit_mask[room_in_byte][room_in_byte];
    count -= room_in_byte;
    std::memset(bytes + k, 0xFF, static_cast<std::size_t>(count >> 3));
    k += count >> 3;
    if ((count & 7) != 0)
        bytes[k] |= tables.bit_mask[8][count & 7];
}

void produce_hex_row(raster_decoder& d, row_buffer& row)
{
    std::memset(row.bytes, 0, sizeof row.bytes);
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black) {
            set_black_bits(*d.tables, row.bytes, x, k);
            row.last = (x + k - 1) >> 3;
        }
        d.remainder -= k;
        x += k;
    }
}

void write_row(chr_writer& chr, const row_buffer& row)
{
    char line[2 * hex_strip_bytes + 2];
    int n = 0;
    if (row.hex) {
        line[n++] = 'H';
        for (int k = 0; k <= row.last; ++k) {
            line[n++] = hex_digits[row.bytes[k] >> 4];
            line[n++] = hex_digits[row.bytes[k] & 15];
        }
    } else {
        line[n++] = '\'';
        std::memcpy(line + n, row.text, static_cast<std::size_t>(row.last + 1));
        n += row.last + 1;
        line[n++] = '\'';
    }
    write_text(chr.file, std::string_view(line, static_cast<std::size_t>(n)));
}

// The raster's place: columns x0 .. x1 - 1, rows top_y down, h of them.
struct raster_geometry {
    std::int64_t x0 = 0, x1 = 0;
    std::int64_t top_y = 0;
    std::int64_t h = 0;
};

struct strip_result {
    std::int64_t next = 0;            // the leftmost black column right of the strip
    std::int32_t position = 0;        // where the pass stopped reading
    std::int32_t repeat_count = 0;    // copies still due after the last row
};

// One strip from column left: the whole raster is decoded, the strip's pixels are
// written as one RASTER list starting at its first row with a black pixel.
strip_result write_strip(lumbrel_state& run, const raster_geometry& g, std::int64_t left,
                         raster_decoder d)
{
    chr_writer& chr = run.chr;
    row_buffer row;
    row.hex = g.x1 - left > widest_text_rest;
    std::int64_t right = std::min(left + (row.hex ? hex_strip_width : text_strip_width), g.x1);
    row.width = static_cast<int>(right - left);
    const std::int64_t row_width = g.x1 - g.x0;

    strip_result result;
    result.next = g.x1;
    bool open = false;
    std::int64_t blank = 0;  // white rows waiting to be written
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
            if (row.hex)
                produce_hex_row(d, row);
            else
                produce_text_row(d, row);
            result.next = std::min(result.next, first_black_column(d, right, g.x1 - right));
            if (row.last >= 0 && !open) {
                chr_open(chr, "RASTER");
                chr_decimal(chr, left);
                chr_decimal(chr, y);
                open = true;
                blank = 0;
            }
        }
        if (open) {
            if (row.last >= 0) {
                for (std::int64_t k = 0; k < rows; ++k) {
                    chr_new_line(chr);
                    if (blank == 1) {
                        chr_text(chr, row.hex ? "H00" : "''");
                        chr_new_line(chr);
                    } else if (blank > 1) {
                        chr_open(chr, "SKIP");
                        chr_decimal(chr, blank);
                        chr_close(chr);
                    }
                    blank = 0;
                    write_row(chr, row);
                }
            } else {
                blank += rows;
            }
        }
        y -= rows;
        rows_left -= rows;
    }
    if (open)
        chr_close(chr);
    result.position = d.position;
    result.repeat_count = d.repeat_count;
    return result;
}

// The raster in strips. Gives the decoder's final state for the end-of-packet checks.
strip_result write_raster(lumbrel_state& run, const packet_header& p, int flag,
                          std::int32_t start, std::int32_t end)
{
    raster_geometry g;
    g.x0 = -p.hoff;
    g.x1 = g.x0 + p.w;
    g.top_y = p.voff + 1;
    g.h = p.h;

    pk_flag f = decode_flag(flag);
    raster_decoder fresh;
    fresh.run = &run;
    fresh.tables = &run.tables;
    fresh.bytes = run.window.bytes.get();
    fresh.position = start;
    fresh.end = end;
    fresh.packed = f.dyn_f != pk_bitmap_dyn_f;
    fresh.dyn_f = f.dyn_f;
    // Each run count switches the colour, so the first run is black exactly when
    // turn_on is set.
    fresh.black = fresh.packed && !f.turn_on;

    strip_result last;
    last.position = start;
    std::int64_t next = g.x0;
    while (next < g.x1) {
        last = write_strip(run, g, next, fresh);
        next = last.next;
    }
    return last;
}

} // namespace

void decode_character(lumbrel_state& run, int flag)
{
    pk_window& w = run.window;
    chr_writer& chr = run.chr;
    tfm_values& tfm = run.tfm;

    chr_open(chr, "CHARACTER");
    packet_header p = read_packet_header(run, flag);
    progress_code(run, p.code, p.extension);
    chr_char_code(chr, p.code);
    chr_new_line(chr);
    if (p.extension != 0) {
        chr_open(chr, "EXT");
        chr_decimal(chr, p.extension);
        chr_close(chr);
    }

    // Widths and escapements: those of the TFM file and of the code's first packet.
    int i = tfm.width_index[p.code];
    if (run.char_seen[p.code]) {
        if (p.dx != run.char_dx[p.code])
            report_bad_pk(run, "inconsistent dx");
        if (p.dy != run.char_dy[p.code])
            report_bad_pk(run, "inconsistent dy");
    } else {
        run.char_seen[p.code] = true;
        run.char_dx[p.code] = p.dx;
        run.char_dy[p.code] = p.dy;
        if (i == 0) {
            // The packet's own width takes a new slot; when all 256 are in use, slot 0
            // serves every such character in turn.
            run.tfm_missing = true;
            progress_break(run);
            term_line("Bad TFM file: missing character");
            if (tfm.last_width < max_width_slots - 1) {
                i = ++tfm.last_width;
                tfm.width_index[p.code] = static_cast<std::uint8_t>(i);
            }
            tfm.tfm_width[i] = p.tfm;
            run.pix_width[i] = round_real(p.tfm * run.width_to_pixels);
        }
    }
    if (tfm.tfm_width[i] != p.tfm)
        report_bad_pk(run, "wrong char width");
    chr_open(chr, "CHARWD");
    chr_fix_word(chr, tfm.tfm_width[i]);

    std::int64_t dx = run.char_dx[p.code];
    std::int64_t dy = run.char_dy[p.code];
    if (std::llabs(run.pix_width[i] - dx) > scaled_unity) {
        chr_open(chr, "PIXWD");
        chr_scaled(chr, run.pix_width[i]);
        report_warning(run, "dx differs from TFM width by more than one pixel");
    }
    chr_open(chr, "CHARDX");
    if (dx % scaled_unity == 0) {
        chr_decimal(chr, dx / scaled_unity);
        chr_close(chr);
    } else {
        chr_scaled(chr, dx);
        report_warning(run, "non-integer dx");
    }
    if (dy != 0) {
        chr_open(chr, "CHARDY");
        chr_scaled(chr, dy);
        report_warning(run, "non-zero dy");
    }

    // The whole raster and one more byte into the window.
    if (p.raster_length < 0)
        bad_pk_file(run);
    w.mark = w.position;
    pk_need(run, p.raster_length);
    std::int32_t start = w.position;
    std::int32_t end = start + static_cast<std::int32_t>(p.raster_length);

    strip_result last = write_raster(run, p, flag, start, end);
    if ((p.w > 0 && last.repeat_count != 0) || last.position < end) {
        report_bad_pk(run, "There's some extra junk at the end of this character,");
        term_line("but I'll proceed as if it weren't there.");
    }
    w.position = end;
    chr_close(chr);
}
