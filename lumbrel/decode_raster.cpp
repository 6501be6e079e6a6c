#include "decode_raster.h"

namespace {

// The nybbles of a packed raster in the window, for the packed-number reader: the
// decoder's place is worked on in a copy, which stays in registers while a number is
// read, and put_back returns it.
struct window_nybbles {
    raster_decoder& d;
    const std::uint8_t* bytes;
    std::int32_t position;
    std::int32_t end;
    int low_nybble;  // the pending low half of a byte, or -1

    explicit window_nybbles(raster_decoder& decoder)
        : d(decoder), bytes(d.bytes), position(d.position), end(d.end), low_nybble(d.low_nybble)
    {
    }
    void put_back()
    {
        d.position = position;
        d.low_nybble = low_nybble;
    }

    int next_nybble()
    {
        if (low_nybble >= 0) {
            const int n = low_nybble;
            low_nybble = -1;
            return n;
        }
        if (position >= end)
            bad_pk_file(*d.run);
        const int b = bytes[position++];
        low_nybble = b & 15;
        return b >> 4;
    }
    [[noreturn]] void bad_repeat_count(pk_repeat_error) { bad_pk_file(*d.run); }
};

} // namespace

void decode_run_count(raster_decoder& d)
{
    window_nybbles nybbles(d);
    const std::int32_t repeat_before = d.repeat_count;
    const std::int32_t count = pk_run_count(nybbles, d.dyn_f, d.repeat_count);
    nybbles.put_back();
    // A repeat count that came with it goes into the list first.
    std::int32_t* list = d.runs->entries.get();
    if (d.repeat_count != repeat_before)
        list[d.runs->count++] = -d.repeat_count;
    list[d.runs->count++] = count;
    d.remainder = count;
}

raster_decoder start_raster(lumbrel_run& run, const pk_flag& flag, std::int32_t start,
                            std::int32_t end)
{
    raster_decoder d;
    d.run = &run;
    d.tables = &run.tables;
    d.bytes = run.window.bytes.get();
    d.position = start;
    d.end = end;
    d.packed = flag.dyn_f != pk_bitmap_dyn_f;
    d.dyn_f = flag.dyn_f;
    d.runs = &run.runs;
    run.runs.count = 0;
    // Each run count switches the colour, so the first run is black exactly when
    // turn_on is set.
    d.black = d.packed && !flag.turn_on;
    return d;
}

raster_decoder restart_raster(const raster_decoder& fresh)
{
    raster_decoder d = fresh;
    d.from_list = d.packed;
    d.next_entry = d.runs->entries.get();
    return d;
}

namespace {

// The line's start, its H or opening quote after it, for a row_buffer or a bit_row_line.
template <typename Row>
void start_line(Row& row, int level, bool hex, int width)
{
    const std::string_view start = chr_line_start(level);
    std::memcpy(row.line, start.data(), start.size());
    row.row_start = static_cast<int>(start.size());
    row.line[row.row_start] = hex ? 'H' : '\'';
    row.hex = hex;
    row.width = width;
    row.last = -1;
}

} // namespace

void start_row_buffer(row_buffer& row, int level, bool hex, int width)
{
    start_line(row, level, hex, width);
}

void start_bit_row_line(bit_row_line& row, int level, bool hex, int width)
{
    start_line(row, level, hex, width);
    row.text_length = 0;
    std::fill_n(row.pixels, bit_row_line::words, std::uint64_t{0});
}

void make_bit_row_text(bit_row_line& row)
{
    int i = bit_row_line::words - 1;
    while (i >= 0 && row.pixels[i] == 0)
        --i;
    if (i < 0) {
        row.last = -1;
        return;
    }
    row.last = i * 64 + 63 - std::countr_zero(row.pixels[i]);

    std::uint8_t bytes[48] = {};
    for (int w = 0; w <= i; ++w)
        for (int b = 0; b < 8; ++b)
            bytes[8 * w + b] = static_cast<std::uint8_t>(row.pixels[w] >> (56 - 8 * b));
    char* text = row.line + row.row_start + 1;
    const int byte_count = (row.last >> 3) + 1;
    if (row.hex) {
        write_hex_digits(bytes, byte_count, text);
        row.text_length = 1 + 2 * byte_count;
        return;
    }
    for (int j = 0; j < byte_count; ++j)
        std::memcpy(text + 8 * j, text_pixels.of[bytes[j]], 8);
    text[row.last + 1] = '\'';
    row.text_length = 1 + (row.last + 1) + 1;
}
