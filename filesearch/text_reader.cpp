#include "text_reader.h"

#include <bit>
#include <cstring>

#include "record_file.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

bool ends_piece(std::uint8_t c)
{
    return c == carriage_return || c == line_feed || c == text_end_byte;
}

constexpr std::uint64_t every_byte = 0x0101010101010101;

// The top bit of every byte of the word below 32 (the control characters, among them
// both line ends and the end-of-text byte), possibly also of bytes of 32 above such a
// byte; the lowest bit set marks the first control character exactly.
std::uint64_t control_bytes(std::uint64_t w)
{
    return (w - 32 * every_byte) & ~w & 128 * every_byte;
}

// Whether the word may hold a control character: true for every word that does (and
// for some others, with bytes from 160 up), with one step fewer than control_bytes.
bool may_hold_control(std::uint64_t w)
{
    return ((w - 32 * every_byte) & 128 * every_byte) != 0;
}

// The first byte from i on that ends a piece: a line end or the byte 26. There is one
// at the latest in the sentinel byte after the block. Text is almost all printable,
// so it is searched sixteen bytes at a time, and a word that may hold a control
// character is looked at closely.
std::size_t piece_end_from(const std::uint8_t* data, std::size_t i)
{
    for (;;) {
        const std::uint64_t first = eight_bytes(data + i);
        const std::uint64_t second = eight_bytes(data + i + 8);
        if (!may_hold_control(first) && !may_hold_control(second)) {
            i += 16;
            continue;
        }
        for (std::uint64_t w : {first, second}) {
            std::uint64_t controls = control_bytes(w);
            while (controls != 0) {
                const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(controls)) / 8;
                if (ends_piece(data[at]))
                    return at;
                // A tab or another control character is text: the next one in the
                // word is looked for beyond it, the bytes up to it set to 255.
                controls = control_bytes(w | ((std::uint64_t{256} << (8 * (at - i))) - 1));
            }
            i += 8;
        }
    }
}

// Reads the block that starts at r.position into the shared buffer.
void read_block(text_reader& r)
{
    std::size_t got = 0;
    if (!read_bytes_at(r.fd, r.position, r.shared->data, text_buf_size, got))
        io_error(r.name);
    r.count = got;
    if (got < text_buf_size)
        r.shared->data[got] = text_end_byte;
}

void fill(text_reader& r)
{
    r.position += static_cast<std::uint32_t>(r.count);
    r.index = 0;
    read_block(r);
}

// Steps past the byte at index, refilling when the block is used up.
void step(text_reader& r)
{
    if (++r.index >= r.count)
        fill(r);
}

} // namespace


text_reader::~text_reader()
{
    close_host_file(fd);
    if (shared != nullptr && shared->owner == this)
        shared->owner = nullptr;
}

bool open_text_reader(text_reader& r, text_buffer& shared, const std::string& name)
{
    close_text_reader(r);
    r.name = name;
    host_file fd = open_existing(name);
    if (fd == no_host_file)
        return false;
    r.fd = fd;
    r.shared = &shared;
    shared.owner = &r;
    shared.data[text_buf_size] = carriage_return;
    r.count = 0;
    r.position = 0;
    fill(r);
    r.state = shared.data[0] == text_end_byte ? text_state::at_end : text_state::reading;
    return true;
}

bool read_piece(text_reader& r)
{
    if (r.state != text_state::reading)
        return false;
    text_buffer& buf = *r.shared;
    if (buf.owner != &r) {
        if (r.index < text_buf_size)
            read_block(r);
        buf.owner = &r;
    }
    if (r.index >= r.count)
        fill(r);
    const std::uint8_t c = buf.data[r.index];
    if (c > text_end_byte) {
        // Text (the line-end bytes are below it): the piece goes on to the next one.
        buf.piece_start = r.index;
        const std::size_t i = piece_end_from(buf.data, r.index);
        r.index = i;
        buf.piece_end = i;
        return true;
    }
    if (c == carriage_return) {
        step(r);
        if (buf.data[r.index] == line_feed)
            step(r);
        if (buf.data[r.index] == text_end_byte)
            r.state = text_state::at_end;
        return false;
    }
    if (c == line_feed) {
        step(r);
        if (buf.data[r.index] == text_end_byte)
            r.state = text_state::at_end;
        return false;
    }
    if (c == text_end_byte) {
        r.state = text_state::at_end;
        return false;
    }
    buf.piece_start = r.index;
    const std::size_t i = piece_end_from(buf.data, r.index);
    r.index = i;
    buf.piece_end = i;
    return true;
}

void read_piece_to(text_reader& r, std::size_t length)
{
    text_buffer& buf = *r.shared;
    buf.piece_start = r.index;
    r.index += length;
    buf.piece_end = r.index;
}

void read_next_block(text_reader& r)
{
    fill(r);
}

std::size_t first_piece_length(const text_reader& r)
{
    return piece_end_from(r.shared->data, 0);
}

void read_block_back(text_reader& r, std::size_t index)
{
    r.position -= static_cast<std::uint32_t>(text_buf_size);
    read_block(r);
    r.index = index;
}

void close_text_reader(text_reader& r)
{
    close_host_file(r.fd);
    r.fd = no_host_file;
    if (r.shared != nullptr && r.shared->owner == &r)
        r.shared->owner = nullptr;
    r.state = text_state::closed;
}
