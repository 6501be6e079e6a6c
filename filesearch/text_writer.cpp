/*
 * Buffered text output: assign names the file and attaches a fresh 4096-byte buffer, open creates
 * the file, and flush writes the buffered bytes, reporting a failed write through io_error.
 */
#include "text_writer.h"

#include "record_file.h"

text_writer::~text_writer()
{
    close_host_file(fd);
}

void assign_text_writer(text_writer& w, const std::string& name)
{
    w.name = name;
    w.buffer = std::make_unique<char[]>(text_writer_buffer_size);
    w.used = 0;
}

bool open_text_writer(text_writer& w, std::span<const file_identity> keep)
{
    host_file fd = create_file(w.name, keep);
    if (fd == no_host_file) {
        // A failed open drops the buffer, so assign must run again before another open.
        w.buffer.reset();
        return false;
    }
    w.fd = fd;
    w.used = 0;
    return true;
}

void flush_text_writer(text_writer& w)
{
    if (!write_bytes(w.fd, reinterpret_cast<const std::uint8_t*>(w.buffer.get()), w.used))
        io_error(w.name);
    w.used = 0;
}

void close_text_writer(text_writer& w)
{
    // A writer never opened, or already closed, is left alone, so a second close does nothing.
    if (w.fd == no_host_file)
        return;
    flush_text_writer(w);
    close_host_file(w.fd);
    w.fd = no_host_file;
    w.buffer.reset();
}
