// Buffered files of fixed-size records: byte_file (1-byte records) and word_file
// (4-byte records, most significant byte first). All traffic goes through one
// 4096-byte buffer per open file, so the system sees block transfers only.
//
// Reading past the end gives 0, again and again; a word file whose length is not a
// multiple of 4 delivers whole records only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform.h"

inline constexpr std::size_t file_buffer_size = 4096;

enum class file_state : std::uint8_t { closed = 0, reading = 1, writing = 2 };

template <std::size_t RecordSize>
struct record_file {
    static constexpr std::size_t record_size = RecordSize;
    static constexpr std::size_t records_per_buffer = file_buffer_size / RecordSize;

    host_file fd = no_host_file;
    std::string name;             // the path the file is bound to
    std::uint32_t position = 0;   // records transferred before the buffer contents
    std::size_t index = 0;        // next record in the buffer
    std::size_t count = 0;        // records held in the buffer (reading)
    bool eof_seen = false;        // the system reported the end; no more reads
    file_state state = file_state::closed;
    std::unique_ptr<std::uint8_t[]> buffer;

    record_file() = default;
    record_file(const record_file&) = delete;
    record_file& operator=(const record_file&) = delete;
    // A file still open when its owner goes away is closed without flushing: after a
    // stop, an output file keeps only what was written before.
    ~record_file();
};

using byte_file = record_file<1>;
using word_file = record_file<4>;

template <std::size_t R> void assign_file(record_file<R>& f, const std::string& name);
// Opens an existing file; false (nothing printed) if it cannot be opened.
template <std::size_t R> bool open_read(record_file<R>& f);
// Creates or truncates; false (nothing printed) if that fails, or if the file is one of
// those to keep (the inputs of the run), which is then left as it is.
template <std::size_t R>
bool open_write(record_file<R>& f, std::span<const file_identity> keep = {});
// Flushes pending output, releases the buffer, closes. Errors on closing are ignored.
template <std::size_t R> void close_file(record_file<R>& f);
// Refills the buffer of a file being read.
template <std::size_t R> void fill_buffer(record_file<R>& f);
// Writes the buffered records of a file being written.
template <std::size_t R> void flush_buffer(record_file<R>& f);

template <std::size_t R>
inline bool at_end(const record_file<R>& f)
{
    return f.count == 0;
}

// Records read or written so far.
template <std::size_t R>
inline std::uint32_t file_position(const record_file<R>& f)
{
    return f.position + static_cast<std::uint32_t>(f.index);
}

inline std::uint8_t get_byte(byte_file& f)
{
    std::uint8_t b = f.buffer[f.index];
    if (++f.index >= f.count)
        fill_buffer(f);
    return b;
}

inline std::int32_t get_word(word_file& f)
{
    const std::uint8_t* p = f.buffer.get() + 4 * f.index;
    std::uint32_t w = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                      (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    if (++f.index >= f.count)
        fill_buffer(f);
    return static_cast<std::int32_t>(w);
}

// Up to n bytes into dst, as n calls of get_byte that stop at the end of the file:
// fewer only there. Gives the number of bytes taken.
inline std::size_t get_bytes(byte_file& f, std::uint8_t* dst, std::size_t n)
{
    std::size_t got = 0;
    while (got < n && !at_end(f)) {
        const std::size_t k = std::min(n - got, f.count - f.index);
        std::memcpy(dst + got, f.buffer.get() + f.index, k);
        got += k;
        f.index += k;
        if (f.index >= f.count)
            fill_buffer(f);
    }
    return got;
}

inline void put_byte(byte_file& f, std::uint8_t b)
{
    if (f.index == byte_file::records_per_buffer)
        flush_buffer(f);
    f.buffer[f.index++] = b;
}

// The eight bytes of w by put_byte, where the buffer fills on the way; kept out of
// line so that the usual case below stays short.
[[gnu::noinline]] inline void put_eight_bytes_one_by_one(byte_file& f, std::uint64_t w)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        put_byte(f, static_cast<std::uint8_t>(w >> shift));
}

// The eight bytes of w at p, the most significant first.
inline void store_eight_bytes(std::uint8_t* p, std::uint64_t w)
{
    for (int k = 0; k < 8; ++k)
        p[k] = static_cast<std::uint8_t>(w >> (56 - 8 * k));
}

// The eight bytes of w, the most significant first, as eight calls of put_byte would
// write them: the buffer goes out at the same points.
inline void put_eight_bytes(byte_file& f, std::uint64_t w)
{
    if (f.index + 8 > byte_file::records_per_buffer) {
        put_eight_bytes_one_by_one(f, w);
        return;
    }
    store_eight_bytes(f.buffer.get() + f.index, w);
    f.index += 8;
}

inline void put_word(word_file& f, std::int32_t value)
{
    if (f.index == word_file::records_per_buffer)
        flush_buffer(f);
    std::uint32_t w = static_cast<std::uint32_t>(value);
    std::uint8_t* p = f.buffer.get() + 4 * f.index++;
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

// The word with its bytes in file order, most significant first, as memory holds it.
constexpr std::uint32_t big_endian_word(std::uint32_t w)
{
    if constexpr (std::endian::native == std::endian::big)
        return w;
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

// n words already in the file's byte order (big_endian_word), as n calls of put_word
// would write them: the buffer goes out at the same points.
inline void put_file_words(word_file& f, const std::uint32_t* file_words, std::size_t n)
{
    while (n > 0) {
        if (f.index == word_file::records_per_buffer)
            flush_buffer(f);
        const std::size_t k = std::min(n, word_file::records_per_buffer - f.index);
        std::memcpy(f.buffer.get() + 4 * f.index, file_words, 4 * k);
        f.index += k;
        file_words += k;
        n -= k;
    }
}

// The identity (device and inode) of an open file.
template <std::size_t R>
inline file_identity identity_of(const record_file<R>& f)
{
    return host_file_identity(f.fd);
}

// A failed read, write or positioning: "! I/O error on <name>: <reason>", and the
// run ends with the system's error number.
[[noreturn]] void io_error(const std::string& name);
