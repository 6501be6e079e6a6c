// The PK input window: the PK file is read once, front to back, into a window of
// 30000 bytes. One PK command, from its first byte to its last, and one byte after
// it must fit in the window; for a character packet that is the whole packet, so its
// raster can be read again for every strip of the output.
//
//   0 ........ mark ........ position ........ limit ........ 30000
//              first byte     next byte         end of the
//              of the command to read           valid bytes
#pragma once

#include <cstdint>
#include <memory>

#include "record_file.h"

inline constexpr std::int32_t pk_window_size = 30000;

struct lumbrel_run;

struct pk_window {
    byte_file file;                       // the PK file
    std::unique_ptr<std::uint8_t[]> bytes;  // pk_window_size bytes, taken at start-up
    std::int32_t mark = 0;      // first byte of the command being processed
    std::int32_t position = 0;  // the next byte to read
    std::int32_t limit = 0;     // the number of valid bytes
};

// Takes the window's bytes; false when there is not enough memory.
bool allocate_pk_window(pk_window& window);

// Makes more than n bytes available from the position onward (n >= 0): the bytes
// before the mark are given up and the window is filled from the file. Stops the run
// when the command cannot fit ("The PK file is bigger than I can handle!") or when
// the file ends too early (bad PK file).
void pk_need(lumbrel_run& run, std::int64_t n);

// The read operations, big-endian; the caller has made the bytes available with
// pk_need.
inline int pk_byte(pk_window& w)
{
    return w.bytes[w.position++];
}

inline std::uint32_t pk_unsigned(pk_window& w, int length)
{
    std::uint32_t v = 0;
    for (int k = 0; k < length; ++k)
        v = (v << 8) | w.bytes[w.position++];
    return v;
}

inline std::int32_t pk_quad(pk_window& w)
{
    return static_cast<std::int32_t>(pk_unsigned(w, 4));
}

// A quad that must not be negative; a negative one is a bad PK file.
std::int32_t pk_positive_quad(lumbrel_run& run);

// The window as the byte source of the PK character header reader.
struct window_source {
    pk_window& window;
    int next_byte() { return pk_byte(window); }
};
