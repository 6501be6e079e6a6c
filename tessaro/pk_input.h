// Reading the PK file byte by byte. Every byte is checked for the end of the file,
// which stops the run with "Unexpected end of file". The bytes come from the file's
// buffer, inline, a few instructions each.
#pragma once

#include <cstdint>

#include "tessaro.h"

// "Unexpected end of file".
[[noreturn]] void pk_file_ended(tessaro_run& run);

// The next byte of the PK file; "Unexpected end of file" when there is none.
inline std::uint8_t next_pk_byte(tessaro_run& run)
{
    if (at_end(run.pk_file))
        pk_file_ended(run);
    return get_byte(run.pk_file);
}

// The PK file as the byte source of the PK character header reader.
struct pk_byte_source {
    tessaro_run& run;
    int next_byte() { return next_pk_byte(run); }
};

// Big-endian numbers of 1 to 4 bytes: unsigned, and signed in their own width.
std::uint32_t pk_unsigned(tessaro_run& run, int bytes);
std::int32_t pk_signed(tessaro_run& run, int bytes);

// Bytes of the PK file read so far.
inline std::int64_t pk_position(const tessaro_run& run)
{
    return file_position(run.pk_file);
}
