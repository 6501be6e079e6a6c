#include "decode_raster.h"

#include <algorithm>
#include <cstring>

#include "driver.h"
#include "pk_format.h"
#include "pk_input.h"

namespace {

// The index in the PK file's buffer where the bytes of the packet end, or those of
// the buffer when the packet goes on beyond them.
std::size_t raster_stop_in_buffer(const tessaro_run& run)
{
    const byte_file& f = run.pk_file;
    const std::int64_t left_in_packet = run.pk_end - std::int64_t{f.position};
    if (left_in_packet <= 0)
        return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(left_in_packet, static_cast<std::int64_t>(f.count)));
}

// A raster that needs a byte beyond its packet, or beyond the file.
[[noreturn]] void raster_ended(tessaro_run& run)
{
    if (pk_position(run) >= run.pk_end)
        bad_pk(run, "Bad packet length");
    pk_file_ended(run);
}

// The raster's bytes, taken from the PK file's buffer as next_pk_byte takes them: the
// buffer is refilled, as ever, as soon as its last byte is taken, so the bytes short
// of raster_stop are always there. The place in the buffer is worked on in a copy,
// which put_back returns to the file, so that it can stay in a register while a row is
// decoded.
struct raster_bytes {
    tessaro_run& run;
    byte_file& file;
    std::size_t index;  // the next byte in the file's buffer
    std::size_t stop;   // run.raster_stop

    explicit raster_bytes(tessaro_run& r)
        : run(r), file(r.pk_file), index(file.index), stop(r.raster_stop)
    {
    }
    void put_back() { file.index = index; }

    // The next raster byte of the packet; the raster may not reach past the packet.
    std::uint8_t next_byte()
    {
        if (index >= stop) {
            put_back();
            raster_ended(run);
        }
        const std::uint8_t b = file.buffer[index];
        if (++index >= file.count) {
            file.index = index;
            fill_buffer(file);
            index = 0;
            stop = run.raster_stop = raster_stop_in_buffer(run);
        }
        return b;
    }
};

std::uint8_t next_raster_byte(tessaro_run& run)
{
    raster_bytes bytes(run);
    const std::uint8_t b = bytes.next_byte();
    bytes.put_back();
    return b;
}

// The nybble source of the shared packed-number reader: the raster's bytes, high
// nybble first, with the pending low nybble likewise worked on in a copy.
struct nybble_source {
    raster_bytes bytes;
    int pending;  // the pending low nybble, or -1

    explicit nybble_source(tessaro_run& run) : bytes(run), pending(run.pending_nybble) {}
    void put_back()
    {
        bytes.put_back();
        bytes.run.pending_nybble = pending;
    }

    int next_nybble()
    {
        if (pending >= 0) {
            const int low = pending;
            pending = -1;
            return low;
        }
        const std::uint8_t b = bytes.next_byte();
        pending = b & 0x0F;
        return b >> 4;
    }
    [[noreturn]] void bad_repeat_count(pk_repeat_error error)
    {
        put_back();
        bad_pk(bytes.run, error == pk_repeat_error::second_repeat_count
                              ? "Second repeat count for this row"
                              : "Nested repeat counts");
    }
};

// Sets count black pixels of the row from pixel x on: the rest of the first word,
// whole words, the head of the last word. The row is held in the file's byte order, so
// the masks are put in that order too.
void set_black_pixels(std::uint32_t* row, const std::uint32_t* masks, std::uint32_t x,
                      std::uint32_t count)
{
    const std::uint32_t end = x + count;  // the pixel after the run
    const std::uint32_t first = x / 32;
    const std::uint32_t last = (end - 1) / 32;
    const std::uint32_t head = masks[32 - x % 32];             // pixels x % 32 .. 31
    const std::uint32_t tail = ~masks[31 - (end - 1) % 32];    // pixels 0 .. (end - 1) % 32
    if (first == last) {
        row[first] |= big_endian_word(head & tail);
        return;
    }
    row[first] |= big_endian_word(head);
    const std::size_t whole_words = static_cast<std::size_t>(last - first - 1);
    std::memset(row + first + 1, 0xFF, sizeof(std::uint32_t) * whole_words);
    row[last] = big_endian_word(tail);
}

} // namespace

void build_bit_tables(tessaro_run& run)
{
    for (int k = 0; k < 32; ++k)
        run.powers[k] = std::uint32_t{1} << k;
    run.masks[0] = 0;
    for (int k = 1; k <= 32; ++k)
        run.masks[k] = run.masks[k - 1] | run.powers[k - 1];
}

void start_raster(tessaro_run& run)
{
    run.pending_nybble = -1;
    run.bit_byte = 0;
    run.bits_left = 0;
    run.repeat_count = 0;
    run.run_left = 0;
    // Each run count switches the colour.
    run.black = !run.header.flag.turn_on;
    run.raster_stop = raster_stop_in_buffer(run);
}

int next_bit(tessaro_run& run)
{
    if (run.bits_left == 0) {
        run.bit_byte = next_raster_byte(run);
        run.bits_left = 8;
    }
    --run.bits_left;
    return static_cast<int>((run.bit_byte >> run.bits_left) & 1u);
}

std::uint32_t bitmap_word(tessaro_run& run, int count)
{
    // The bits are taken as many at a time as the current byte holds; a byte is read
    // when its first bit is needed, as next_bit reads it.
    std::uint32_t word = 0;
    int free = 32;  // the next bit goes to bit free - 1
    for (int needed = count; needed > 0;) {
        if (run.bits_left == 0) {
            run.bit_byte = next_raster_byte(run);
            run.bits_left = 8;
        }
        const int k = needed < run.bits_left ? needed : run.bits_left;
        run.bits_left -= k;
        const std::uint32_t bits = (run.bit_byte >> run.bits_left) & run.masks[k];
        free -= k;
        word |= bits << free;
        needed -= k;
    }
    return word;
}

int next_nybble(tessaro_run& run)
{
    nybble_source source(run);
    const int n = source.next_nybble();
    source.put_back();
    return n;
}

std::int32_t packed_number(tessaro_run& run)
{
    nybble_source source(run);
    const std::int32_t count = pk_run_count(source, run.header.flag.dyn_f, run.repeat_count);
    source.put_back();
    return count;
}

std::int32_t decode_run_row(tessaro_run& run, std::int32_t rows_left)
{
    const std::int32_t w = run.packet.width;
    const int dyn_f = run.header.flag.dyn_f;
    std::uint32_t* row = run.row_buffer.data();
    std::memset(row, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(pxl_words_per_row(w)));
    // The run under way and the nybbles are worked on here and put back when the row
    // is complete.
    nybble_source source(run);
    std::int32_t run_left = run.run_left;
    bool black = run.black;
    std::int32_t x = 0;  // the row's pixels placed so far
    for (;;) {
        if (run_left == 0) {
            run_left = pk_run_count(source, dyn_f, run.repeat_count);
            black = !black;
        }
        // The part of the run in this row; the rest goes on in the next row.
        const std::int32_t count = std::min(run_left, w - x);
        if (black)
            set_black_pixels(row, run.masks.data(), static_cast<std::uint32_t>(x),
                             static_cast<std::uint32_t>(count));
        x += count;
        run_left -= count;
        if (x == w)
            break;
    }
    source.put_back();
    run.run_left = run_left;
    run.black = black;
    // A repeat reaching below the raster is refused before anything of the row is
    // written, so no character gets more rows than its height.
    const std::int64_t copies = std::int64_t{run.repeat_count} + 1;
    if (copies > rows_left)
        bad_pk(run, "More bits than required");
    run.repeat_count = 0;
    return static_cast<std::int32_t>(copies);
}

void end_run_rows(tessaro_run& run)
{
    if (run.run_left != 0)
        bad_pk(run, "More bits than required");
}
