#include "text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "record_file.h"

text_writer::~text_writer()
{
    if (fd >= 0)
        ::close(fd);
}

void assign_text_writer(text_writer& w, const std::string& name)
{
    w.name = name;
    w.buffer = std::make_unique<char[]>(text_writer_buffer_size);
    w.used = 0;
}

bool open_text_writer(text_writer& w)
{
    int fd = ::open(w.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        w.buffer.reset();
        return false;
    }
    w.fd = fd;
    w.used = 0;
    return true;
}

void flush_text_writer(text_writer& w)
{
    std::size_t done = 0;
    while (done < w.used) {
        ssize_t n = ::write(w.fd, w.buffer.get() + done, w.used - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            io_error(w.name);
        }
        done += static_cast<std::size_t>(n);
    }
    w.used = 0;
}

void close_text_writer(text_writer& w)
{
    if (w.fd < 0)
        return;
    flush_text_writer(w);
    ::close(w.fd);
    w.fd = -1;
    w.buffer.reset();
}
