// A text output file, buffered in blocks of 4096 bytes. Lines end with a line feed.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform.h"

inline constexpr std::size_t text_writer_buffer_size = 4096;

struct text_writer {
    host_file fd = no_host_file;
    std::string name;
    std::unique_ptr<char[]> buffer;  // attached between assign and close
    std::size_t used = 0;

    text_writer() = default;
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;
    // Closed without flushing when a stop leaves it open.
    ~text_writer();
};

void assign_text_writer(text_writer& w, const std::string& name);
// Creates or truncates; on failure releases the buffer and returns false. A file that
// is one of those to keep (the inputs of the run) is left as it is: a failure too.
bool open_text_writer(text_writer& w, std::span<const file_identity> keep = {});
// Flushes, closes (errors on closing are ignored) and releases the buffer.
void close_text_writer(text_writer& w);

void flush_text_writer(text_writer& w);

inline bool text_writer_open(const text_writer& w)
{
    return w.fd != no_host_file;
}

inline void write_text(text_writer& w, std::string_view text)
{
    if (text.size() <= text_writer_buffer_size - w.used) {
        std::copy_n(text.data(), text.size(), w.buffer.get() + w.used);
        w.used += text.size();
        return;
    }
    while (!text.empty()) {
        if (w.used == text_writer_buffer_size)
            flush_text_writer(w);
        std::size_t n = std::min(text.size(), text_writer_buffer_size - w.used);
        std::copy_n(text.data(), n, w.buffer.get() + w.used);
        w.used += n;
        text.remove_prefix(n);
    }
}

inline void write_char(text_writer& w, char c)
{
    if (w.used == text_writer_buffer_size)
        flush_text_writer(w);
    w.buffer[w.used++] = c;
}

inline void write_line_end(text_writer& w)
{
    write_char(w, '\n');
}
