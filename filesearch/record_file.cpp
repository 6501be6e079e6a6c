/*
 * Buffered record files. Each open file owns a 4096-byte buffer: reading refills it block by
 * block, and writing sends it out when it is full or when the file is closed. position counts the
 * records before the buffer, so file_position adds index to it. A failed transfer ends the run
 * through io_error. The templates are instantiated for 1-byte and 4-byte records only.
 */
#include "record_file.h"

#include <cstring>

#include "program_stop.h"
#include "terminal.h"

void io_error(const std::string& name)
{
    const int err = io_error_number();
    term_start_message();
    term_line("! I/O error on " + name + ": " + io_error_reason(err));
    term_flush();
    stop_program(err);
}

template <std::size_t R>
record_file<R>::~record_file()
{
    close_host_file(fd);
}

template <std::size_t R>
void assign_file(record_file<R>& f, const std::string& name)
{
    f.name = name;
}

template <std::size_t R>
bool open_read(record_file<R>& f)
{
    // Reopening a file that is still open closes it first, and flushes it if it was being written.
    if (f.state != file_state::closed)
        close_file(f);
    host_file fd = open_existing(f.name);
    if (fd == no_host_file)
        return false;
    f.fd = fd;
    f.buffer = std::make_unique<std::uint8_t[]>(file_buffer_size);
    f.count = f.position = 0;
    f.index = 0;
    f.eof_seen = false;
    f.state = file_state::reading;
    // The first block is read at once, so at_end is already true for an empty file and get_byte
    // always finds a record ready.
    fill_buffer(f);
    return true;
}

template <std::size_t R>
bool open_write(record_file<R>& f, std::span<const file_identity> keep)
{
    if (f.state != file_state::closed)
        close_file(f);
    host_file fd = create_file(f.name, keep);
    if (fd == no_host_file)
        return false;
    f.fd = fd;
    f.buffer = std::make_unique<std::uint8_t[]>(file_buffer_size);
    f.index = 0;
    f.position = 0;
    f.state = file_state::writing;
    return true;
}

template <std::size_t R>
void fill_buffer(record_file<R>& f)
{
    f.position += static_cast<std::uint32_t>(f.count);
    f.index = 0;
    std::size_t got = 0;
    if (!f.eof_seen) {
        if (!read_bytes(f.fd, f.buffer.get(), file_buffer_size, got))
            io_error(f.name);
        // A short read marks the end: later refills read nothing and leave count at 0.
        f.eof_seen = got < file_buffer_size;
    }
    // A partial record at the end is dropped: 6 bytes read with 4-byte records give a count of 1,
    // and the last 2 bytes are lost.
    f.count = got / R;
    // With no records left, the first record is zeroed, so get_byte and get_word read 0 past the
    // end and refill again each time.
    if (f.count == 0)
        std::memset(f.buffer.get(), 0, R);
}

template <std::size_t R>
void flush_buffer(record_file<R>& f)
{
    if (!write_bytes(f.fd, f.buffer.get(), f.index * R))
        io_error(f.name);
    f.position += static_cast<std::uint32_t>(f.index);
    f.index = 0;
}

template <std::size_t R>
void close_file(record_file<R>& f)
{
    // Only a file being written holds records not yet sent; a read buffer is simply released.
    if (f.state == file_state::writing)
        flush_buffer(f);
    f.buffer.reset();
    f.state = file_state::closed;
    close_host_file(f.fd);
    f.fd = no_host_file;
}

#define INSTANTIATE_RECORD_FILE(R)                                                \
    template struct record_file<R>;                                               \
    template void assign_file(record_file<R>&, const std::string&);               \
    template bool open_read(record_file<R>&);                                     \
    template bool open_write(record_file<R>&, std::span<const file_identity>);    \
    template void close_file(record_file<R>&);                                    \
    template void fill_buffer(record_file<R>&);                                   \
    template void flush_buffer(record_file<R>&);

INSTANTIATE_RECORD_FILE(1)
INSTANTIATE_RECORD_FILE(4)
