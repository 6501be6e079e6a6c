// Writing the numbers of a PK file: 1 to 4 bytes, most significant first. A value
// is written in two's complement, so a negative offset written with pk_out1 is its
// low 8 bits.
#pragma once

#include <cstdint>

#include "record_file.h"

inline void pk_out1(byte_file& pk, std::int64_t v)
{
    put_byte(pk, static_cast<std::uint8_t>(v));
}

inline void pk_out2(byte_file& pk, std::int64_t v)
{
    put_byte(pk, static_cast<std::uint8_t>(v >> 8));
    put_byte(pk, static_cast<std::uint8_t>(v));
}

inline void pk_out3(byte_file& pk, std::int64_t v)
{
    put_byte(pk, static_cast<std::uint8_t>(v >> 16));
    put_byte(pk, static_cast<std::uint8_t>(v >> 8));
    put_byte(pk, static_cast<std::uint8_t>(v));
}

inline void pk_out4(byte_file& pk, std::int64_t v)
{
    put_byte(pk, static_cast<std::uint8_t>(v >> 24));
    put_byte(pk, static_cast<std::uint8_t>(v >> 16));
    put_byte(pk, static_cast<std::uint8_t>(v >> 8));
    put_byte(pk, static_cast<std::uint8_t>(v));
}
