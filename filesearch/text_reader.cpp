#include "text_reader.h"

#include "record_file.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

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
    std::uint8_t c = buf.data[r.index];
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
    std::size_t i = r.index;
    while (buf.data[i] != carriage_return && buf.data[i] != line_feed &&
           buf.data[i] != text_end_byte)
        ++i;
    r.index = i;
    buf.piece_end = i;
    return true;
}

void close_text_reader(text_reader& r)
{
    close_host_file(r.fd);
    r.fd = no_host_file;
    if (r.shared != nullptr && r.shared->owner == &r)
        r.shared->owner = nullptr;
    r.state = text_state::closed;
}
