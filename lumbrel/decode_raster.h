// Decoding a character's raster: the runs of a packed or bit-map raster, taken a
// stretch of pixels at a time, and the rows of one strip of the CHR output, as text
// ('*' black) or as hexadecimal digits, each row ready to go out as one line.
//
// A packed raster is decoded once: the first strip takes its run counts from the PK
// window and keeps them in the run list, and every further strip takes them from
// there. A bit map is read from the window by every strip, its bytes split into runs
// by two table look-ups. Decoding writes nothing; a raster that reaches past its packet
// stops the run (bad PK file), which only the first strip can meet, since every strip
// takes the same runs.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "chr_writer.h"
#include "driver.h"
#include "pk_format.h"
#include "raster_tables.h"
#include "run_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Rows of up to 70 pixels are written as text; when more than 210 columns are left,
// hexadecimal rows of 280 pixels (70 digits) take the place of three text strips.
inline constexpr std::int64_t text_strip_width = 70;
inline constexpr std::int64_t hex_strip_width = 280;
inline constexpr std::int64_t widest_text_rest = 210;
inline constexpr int hex_strip_digits = hex_strip_width / 4;

// One pass over the raster: where the next raster byte or run-list entry is and the
// run under way.
struct raster_decoder {
    lumbrel_run* run = nullptr;
    const raster_tables* tables = nullptr;
    const std::uint8_t* bytes = nullptr;  // the window
    std::int32_t position = 0;            // the next raster byte
    std::int32_t end = 0;                 // the end of the packet
    bool packed = false;                  // run counts, not a bit map
    int dyn_f = 0;
    // Packed rasters: the run list, filled by the first pass and read by the others.
    run_list* runs = nullptr;
    bool from_list = false;               // this pass reads the run list
    const std::int32_t* next_entry = nullptr;  // the next entry to read
    bool black = false;                   // the colour of the run under way
    std::int64_t remainder = 0;           // its pixels not yet taken; 0 = take the next
    std::int32_t repeat_count = 0;        // copies still due of the current row
    int low_nybble = -1;                  // the pending low half of a byte, or -1
    unsigned bits = 0;                    // bit map: the current byte's untaken runs
};

// The first pass over the raster in window bytes start .. end - 1; a packed raster's
// run counts go into the run list as they are decoded.
raster_decoder start_raster(lumbrel_run& run, const pk_flag& flag, std::int32_t start,
                            std::int32_t end);

// A further pass, from the decoder that start_raster gave, once the first pass has
// taken every run of the raster: a packed raster from the run list, a bit map from the
// window again.
raster_decoder restart_raster(const raster_decoder& fresh);

// Takes count pixels without looking at them.
inline void skip_pixels(raster_decoder& d, std::int64_t count);

// Takes the count pixels from column x on; gives the column where the first stretch
// of black pixels among them starts, or no_column.
inline constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::max();
inline std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count);

// One row of one strip, held as the line it is written as: the line end and the
// indentation of the RASTER list's rows, then the row itself, "'" and a character per
// pixel up to the last black one and "'", or "H" and two hexadecimal digits per eight
// pixels up to the last byte with a black pixel.
struct row_buffer {
    static constexpr int max_line_start = 1 + chr_indent_per_level * chr_max_level;

    bool hex = false;
    int width = 0;        // pixels in the strip
    int last = -1;        // the last black pixel; -1 = all white
    int row_start = 0;    // where the row begins, after the line start
    char line[max_line_start + 2 + hex_strip_digits];
};

// A row buffer for strips of the given width and form, its lines starting as the
// CHR file's lines do when level lists are open.
void start_row_buffer(row_buffer& row, int level, bool hex, int width);

// The row's text without the line start, and with it.
inline std::string_view row_text(const row_buffer& row);
inline std::string_view row_line(const row_buffer& row);

// Takes the strip's pixels of the next row into the buffer.
inline void decode_row(raster_decoder& d, row_buffer& row);

// ---- The inner loop, inline where the strips are written (decode_row is kept inline
// even where a compiler would not choose it: a call costs as much as a short row)

// The next run count of a packed raster from the window, kept in the run list.
void decode_run_count(raster_decoder& d);

// The next run count of a packed raster from the run list.
inline void read_run_count(raster_decoder& d)
{
    std::int32_t entry = *d.next_entry++;
    if (entry < 0) {
        d.repeat_count = -entry;
        entry = *d.next_entry++;
    }
    d.remainder = entry;
}

// The next run: its length in remainder, its colour in black. A bit-map byte is
// split into its runs of equal bits by table look-ups; the byte is taken complemented
// when it starts white, so its leading run is always a run of 1 bits.
inline void next_run(raster_decoder& d)
{
    if (d.from_list) {
        read_run_count(d);
        d.black = !d.black;
        return;
    }
    if (d.packed) {
        decode_run_count(d);  // once per run of the raster: not inline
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

inline void skip_pixels(raster_decoder& d, std::int64_t count)
{
    // A run is taken only when a pixel is needed beyond the run under way.
    while (count > d.remainder) {
        count -= d.remainder;
        d.remainder = 0;
        next_run(d);
    }
    d.remainder -= count;
}

inline std::int64_t first_black_column(raster_decoder& d, std::int64_t x, std::int64_t count)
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

inline std::string_view row_text(const row_buffer& row)
{
    const int length = row.hex ? 1 + 2 * ((row.last >> 3) + 1) : 1 + (row.last + 1) + 1;
    return std::string_view(row.line + row.row_start, static_cast<std::size_t>(length));
}

inline std::string_view row_line(const row_buffer& row)
{
    return std::string_view(row.line, row.row_start + row_text(row).size());
}

// The value of a hexadecimal digit.
inline int digit_value(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// Sets the digits of count black pixels from pixel x on: the first digit's pixels
// from x, whole digits "F", and the head of the last digit. Black pixels come in
// order, so only the first digit may hold black pixels already.
inline void set_black_digits(char* digits, int x, int count)
{
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    const int end = x + count;
    const int first = x >> 2;
    const int last = (end - 1) >> 2;
    const int head = 15 >> (x & 3);                     // pixels x & 3 .. 3 of a digit
    const int tail = (15 << (3 - ((end - 1) & 3))) & 15;  // pixels 0 .. (end - 1) & 3
    if (first == last) {
        digits[first] = hex_digits[digit_value(digits[first]) | (head & tail)];
        return;
    }
    digits[first] = hex_digits[digit_value(digits[first]) | head];
    std::memset(digits + first + 1, 'F', static_cast<std::size_t>(last - first - 1));
    digits[last] = hex_digits[tail];
}

[[gnu::always_inline]] inline void decode_row(raster_decoder& d, row_buffer& row)
{
    char* pixels = row.line + row.row_start + 1;
    if (row.hex)
        std::memset(pixels, '0', hex_strip_digits);
    else
        std::memset(pixels, ' ', static_cast<std::size_t>(row.width));
    row.last = -1;
    int x = 0;
    while (x < row.width) {
        if (d.remainder == 0)
            next_run(d);
        int k = static_cast<int>(std::min<std::int64_t>(d.remainder, row.width - x));
        if (d.black) {
            if (row.hex)
                set_black_digits(pixels, x, k);
            else
                std::memset(pixels + x, '*', static_cast<std::size_t>(k));
            row.last = x + k - 1;
        }
        d.remainder -= k;
        x += k;
    }
    if (!row.hex)
        pixels[row.last + 1] = '\'';
}

// ---- Wide rasters held as their rows' black stretches (raster_rows): the first strip
// decodes each row whole, the further strips make their lines from the stretches

// Sets bits x .. x + count - 1 (count > 0) of a row of bits, its first pixel in the
// top bit of the first word.
inline void set_row_bits(std::uint64_t* bits, std::int64_t x, std::int64_t count)
{
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    const std::int64_t end = x + count - 1;
    const std::int64_t first = x >> 6;
    const std::int64_t last = end >> 6;
    const std::uint64_t head = ones >> (x & 63);
    const std::uint64_t tail = ones << (63 - (end & 63));
    if (first == last) {
        bits[first] |= head & tail;
        return;
    }
    bits[first] |= head;
    for (std::int64_t i = first + 1; i < last; ++i)
        bits[i] = ones;
    bits[last] |= tail;
}

// Takes the next row whole, its width pixels. The runs are taken as a strip's walk
// over the row takes them: the next one only when a pixel beyond the run under way is
// needed (every run count is at least 1), so the decoder ends the row where the strips
// end it. The pixels of columns 0 .. strip - 1 go into pixels (zeroed before), every
// black pixel into the row of columns, and the row's black stretches into ends from
// count on, as long as they fit below room. False when they do not: the rest of the
// row is taken all the same.
inline bool decode_stretch_row(raster_decoder& d, std::int64_t width, std::int64_t strip,
                               std::uint64_t* pixels, std::uint64_t* columns,
                               std::int32_t* ends, std::int32_t& count, std::int32_t room)
{
    const std::int32_t row_from = count;
    bool kept = true;
    std::int64_t x = 0;
    while (x < width) {
        if (d.remainder == 0)
            next_run(d);
        const std::int64_t k = std::min(d.remainder, width - x);
        if (d.black) {
            if (x < strip)
                set_row_bits(pixels, x, std::min(k, strip - x));
            set_row_bits(columns, x, k);
            // A bit map's black run may go on in the next byte's first run.
            if (count > row_from && ends[count - 1] == x) {
                ends[count - 1] = static_cast<std::int32_t>(x + k);
            } else if (count + 2 <= room) {
                ends[count] = static_cast<std::int32_t>(x);
                ends[count + 1] = static_cast<std::int32_t>(x + k);
                count += 2;
            } else {
                kept = false;
            }
        }
        d.remainder -= k;
        x += k;
    }
    return kept;
}

// The blocks of 2^shift columns (block j bit j) outside which the rows of stretch ends
// a[0 .. a_count - 1] and b[0 .. b_count - 1] are the same. A row's ends go up, so a
// pixel's colour is told by how many of them are at or left of it. With as many ends
// in both, a pixel left of both i-th ends or at or right of both is past as many ends
// of either row: the rows differ only between the i-th ends where these differ.
// Otherwise every block.
inline std::uint64_t changed_blocks(const std::int32_t* a, std::int32_t a_count,
                                    const std::int32_t* b, std::int32_t b_count, int shift)
{
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    if (a_count != b_count)
        return ones;
    std::uint64_t blocks = 0;
    for (std::int32_t i = 0; i < a_count; ++i) {
        if (a[i] == b[i])
            continue;
        const std::int32_t from = std::min(a[i], b[i]);
        const std::int32_t to = std::max(a[i], b[i]) - 1;
        blocks |= (ones << (from >> shift)) & (ones >> (63 - (to >> shift)));
    }
    return blocks;
}

// The pixels of columns left .. left + width - 1 of a row held as stretch ends
// ends[from .. to - 1], none of them ending at or left of left, into pixels (zeroed
// before).
inline void stretch_pixels(const std::int32_t* ends, std::int32_t from, std::int32_t to,
                           std::int64_t left, std::int64_t width, std::uint64_t* pixels)
{
    const std::int64_t right = left + width;
    for (std::int32_t j = from; j < to && ends[j] < right; j += 2) {
        const std::int64_t a = std::max<std::int64_t>(ends[j], left);
        const std::int64_t b = std::min<std::int64_t>(ends[j + 1], right);
        set_row_bits(pixels, a - left, b - a);
    }
}

// The first black pixel from x on in a row of width pixels, or -1.
inline std::int64_t first_black_bit(const std::uint64_t* bits, std::int64_t x, std::int64_t width)
{
    if (x >= width)
        return -1;
    const std::int64_t words = (width + 63) >> 6;
    std::int64_t i = x >> 6;
    std::uint64_t w = bits[i] & (~std::uint64_t{0} >> (x & 63));
    while (w == 0) {
        if (++i == words)
            return -1;
        w = bits[i];
    }
    return i * 64 + std::countl_zero(w);
}

// One row of one strip made from the row's pixels, and the line they are written as,
// laid out as row_buffer's. The line is made again only when the pixels differ from
// those of the line held.
struct bit_row_line {
    static constexpr int words = (hex_strip_width + 63) / 64;
    static constexpr int max_line_start = row_buffer::max_line_start;

    bool hex = false;
    int width = 0;      // pixels in the strip
    int last = -1;      // the last black pixel; -1 = all white
    int row_start = 0;  // where the row begins, after the line start
    int text_length = 0;  // the row's text, "H" or the quotes included
    std::uint64_t pixels[words] = {};  // the strip's pixels, first in the top bit
    // Digits are made sixteen bytes (32 digits) at a time: room for 3 x 32.
    char line[max_line_start + 1 + 3 * 32 + 1];
};

// A line for strips of the given width and form, its lines starting as the CHR file's
// lines do when level lists are open.
void start_bit_row_line(bit_row_line& row, int level, bool hex, int width);

inline std::string_view row_text(const bit_row_line& row)
{
    return std::string_view(row.line + row.row_start, static_cast<std::size_t>(row.text_length));
}

inline std::string_view row_line(const bit_row_line& row)
{
    return std::string_view(row.line, static_cast<std::size_t>(row.row_start + row.text_length));
}

// Two hexadecimal digits for each of count bytes (count <= 48; the bytes are read in
// pieces of sixteen, and as many digits written).
inline void write_hex_digits(const std::uint8_t* bytes, int count, char* digits)
{
#if defined(__SSE2__)
    const __m128i low_nybble = _mm_set1_epi8(15);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letter_gap = _mm_set1_epi8('A' - '9' - 1);
    for (int j = 0; j < count; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nybble);
        const __m128i low = _mm_and_si128(v, low_nybble);
        __m128i first = _mm_unpacklo_epi8(high, low);
        __m128i second = _mm_unpackhi_epi8(high, low);
        first = _mm_add_epi8(_mm_add_epi8(first, zero),
                             _mm_and_si128(_mm_cmpgt_epi8(first, nine), letter_gap));
        second = _mm_add_epi8(_mm_add_epi8(second, zero),
                              _mm_and_si128(_mm_cmpgt_epi8(second, nine), letter_gap));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 2 * j), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 2 * j + 16), second);
    }
#else
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    for (int j = 0; j < count; ++j) {
        digits[2 * j] = hex_digits[bytes[j] >> 4];
        digits[2 * j + 1] = hex_digits[bytes[j] & 15];
    }
#endif
}

// The eight characters of a text row for each byte of pixels.
struct text_pixel_table {
    char of[256][8];
};
inline constexpr text_pixel_table text_pixels = [] {
    text_pixel_table t{};
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            t.of[b][j] = (b & (128 >> j)) != 0 ? '*' : ' ';
    return t;
}();

// Makes the line's text from the pixels held (last = -1 when all are white).
void make_bit_row_text(bit_row_line& row);

// Takes a row's pixels in the strip into the line; its text is made again only when
// they differ from those of the line held.
inline void take_row_pixels(bit_row_line& row, const std::uint64_t* pixels)
{
    std::uint64_t differ = 0;
    for (int i = 0; i < bit_row_line::words; ++i)
        differ |= pixels[i] ^ row.pixels[i];
    if (differ == 0)
        return;
    std::copy_n(pixels, bit_row_line::words, row.pixels);
    make_bit_row_text(row);
}
