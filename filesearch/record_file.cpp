#include "record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "program_stop.h"
#include "terminal.h"

void io_error(const std::string& name)
{
    int err = errno != 0 ? errno : EIO;
    term_line("! I/O error on " + name + ": " + std::strerror(err));
    term_flush();
    stop_program(err);
}

template <std::size_t R>
record_file<R>::~record_file()
{
    if (fd >= 0)
        ::close(fd);
}

template <std::size_t R>
void assign_file(record_file<R>& f, const std::string& name)
{
    f.name = name;
}

template <std::size_t R>
bool open_read(record_file<R>& f)
{
    if (f.state != file_state::closed)
        close_file(f);
    int fd = ::open(f.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    f.fd = fd;
    f.buffer = std::make_unique<std::uint8_t[]>(file_buffer_size);
    f.count = f.position = 0;
    f.index = 0;
    f.eof_seen = false;
    f.state = file_state::reading;
    fill_buffer(f);
    return true;
}

template <std::size_t R>
bool open_write(record_file<R>& f)
{
    if (f.state != file_state::closed)
        close_file(f);
    int fd = ::open(f.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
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
    while (!f.eof_seen && got < file_buffer_size) {
        ssize_t n = ::read(f.fd, f.buffer.get() + got, file_buffer_size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            io_error(f.name);
        }
        if (n == 0)
            f.eof_seen = true;
        got += static_cast<std::size_t>(n);
    }
    f.count = got / R;
    if (f.count == 0)
        std::memset(f.buffer.get(), 0, R);
}

template <std::size_t R>
void flush_buffer(record_file<R>& f)
{
    std::size_t bytes = f.index * R;
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::write(f.fd, f.buffer.get() + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            io_error(f.name);
        }
        done += static_cast<std::size_t>(n);
    }
    f.position += static_cast<std::uint32_t>(f.index);
    f.index = 0;
}

template <std::size_t R>
void close_file(record_file<R>& f)
{
    if (f.state == file_state::writing)
        flush_buffer(f);
    f.buffer.reset();
    f.state = file_state::closed;
    if (f.fd >= 0)
        ::close(f.fd);
    f.fd = -1;
}

#define INSTANTIATE_RECORD_FILE(R)                                   \
    template struct record_file<R>;                                  \
    template void assign_file(record_file<R>&, const std::string&);  \
    template bool open_read(record_file<R>&);                        \
    template bool open_write(record_file<R>&);                       \
    template void close_file(record_file<R>&);                       \
    template void fill_buffer(record_file<R>&);                      \
    template void flush_buffer(record_file<R>&);

INSTANTIATE_RECORD_FILE(1)
INSTANTIATE_RECORD_FILE(4)
