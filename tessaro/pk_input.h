// Reading the PK file byte by byte, and stopping on a bad one.
#pragma once

#include <cstdint>
#include <string_view>

#include "tessaro.h"

// The next byte of the PK file; "Unexpected end of file" when there is none.
std::uint8_t next_pk_byte(tessaro_run& run);

// Big-endian numbers of 1 to 4 bytes: unsigned, and signed in their own width.
std::uint32_t pk_unsigned(tessaro_run& run, int bytes);
std::int32_t pk_signed(tessaro_run& run, int bytes);

// Bytes of the PK file read so far.
inline std::int64_t pk_position(const tessaro_run& run)
{
    return file_position(run.pk_file);
}

// " Bad PK file: <text>!" where the cursor stands; the PXL file is closed with what
// was written so far (no directory, no trailer) and the run stops with exit code 3.
[[noreturn]] void bad_pk(tessaro_run& run, std::string_view text);
