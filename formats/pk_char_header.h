// Reading the header of a PK character packet, the one reader behind every program
// that reads PK files. After the flag byte f the three forms hold the same fields in
// the same order, in different widths (bytes; "s" signed):
//
//   field        short          extended short    long
//   pl           1 (+ f mod 4   2 (+ f mod 4      4s   bytes after cc up to the
//                   x 256)         x 65536)            end of the raster
//   cc           1              1                 4s   character code
//   tfm          3              3                 4s   TFM width, fix_word
//   dx           1 x 2^16       2 x 2^16          4s   escapement, scaled pixels
//   dy           -  (0)         -  (0)            4s
//   w, h         1 each         2 each            4s each
//   hoff, voff   1s each        2s each           4s each
//   raster       pl - 8         pl - 13           pl - 28
//
// The reader takes the bytes from any Source with
//   int next_byte();   the next byte of the packet, 0..255
// and checks nothing: each program keeps its own checks and messages. The fields can
// be read in steps, so that a program may refuse a packet on one field before it reads
// the next.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "pk_format.h"

enum class pk_header_field : std::uint8_t {
    packet_length, code, tfm_width, dx, dy, w, h, hoff, voff,
    done  // every field read
};

struct pk_char_header {
    pk_flag flag{};                  // dyn_f, turn_on and the form, from the flag byte
    std::int32_t packet_length = 0;  // pl; negative only in a malformed long form
    std::int32_t code = 0;           // long form: all 32 bits
    std::int32_t tfm_width = 0;      // fix_word
    std::int64_t dx = 0;             // scaled; dm x 2^16 of the extended form may pass 2^31
    std::int32_t dy = 0;
    std::int32_t w = 0, h = 0;       // long form: negative only when malformed
    std::int32_t hoff = 0, voff = 0;
    pk_header_field next = pk_header_field::packet_length;  // the field to read next
};

// Bytes of the header after the flag byte: 10, 16 or 36.
constexpr int pk_header_size(pk_form form)
{
    return form == pk_form::short_form ? 10 : form == pk_form::extended_short ? 16 : 36;
}

// Bytes of the header after the code field, which pl counts before the raster.
constexpr int pk_header_after_code(pk_form form)
{
    return form == pk_form::short_form       ? pk_short_header
           : form == pk_form::extended_short ? pk_extended_header
                                             : pk_long_header;
}

// The raster length pl - 8, pl - 13 or pl - 28; negative when pl is too short.
constexpr std::int64_t pk_raster_length(const pk_char_header& header)
{
    return std::int64_t{header.packet_length} - pk_header_after_code(header.flag.form);
}

// A header about to be read, for the packet with this flag byte.
constexpr pk_char_header start_char_header(int flag)
{
    pk_char_header header;
    header.flag = decode_flag(flag);
    return header;
}

// Big-endian numbers of 1 to 4 bytes from a Source.
template <class Source>
std::uint32_t pk_unsigned_bytes(Source& src, int bytes)
{
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v = (v << 8) | static_cast<std::uint32_t>(src.next_byte());
    return v;
}

template <class Source>
std::int32_t pk_signed_bytes(Source& src, int bytes)
{
    std::uint32_t v = pk_unsigned_bytes(src, bytes);
    const std::uint32_t sign = std::uint32_t{1} << (8 * bytes - 1);
    if (bytes < 4 && (v & sign) != 0)
        v |= ~((sign << 1) - 1);  // extend the sign to 32 bits
    return static_cast<std::int32_t>(v);
}

// Reads the fields from header.next up to and including last.
template <class Source>
void read_char_header(Source& src, pk_char_header& header,
                      pk_header_field last = pk_header_field::voff)
{
    const pk_form form = header.flag.form;
    const bool long_form = form == pk_form::long_form;
    const int size = form == pk_form::short_form ? 1 : 2;  // of pl, dx, w, h, hoff, voff
    for (; header.next <= last && header.next != pk_header_field::done;
         header.next = static_cast<pk_header_field>(static_cast<int>(header.next) + 1)) {
        switch (header.next) {
        case pk_header_field::packet_length:
            header.packet_length =
                long_form ? pk_signed_bytes(src, 4)
                          : header.flag.length_high * (size == 1 ? 256 : 65536) +
                                static_cast<std::int32_t>(pk_unsigned_bytes(src, size));
            break;
        case pk_header_field::code:
            header.code = long_form ? pk_signed_bytes(src, 4)
                                    : static_cast<std::int32_t>(pk_unsigned_bytes(src, 1));
            break;
        case pk_header_field::tfm_width:
            header.tfm_width = long_form ? pk_signed_bytes(src, 4)
                                         : static_cast<std::int32_t>(pk_unsigned_bytes(src, 3));
            break;
        case pk_header_field::dx:
            header.dx = long_form ? pk_signed_bytes(src, 4)
                                  : std::int64_t{pk_unsigned_bytes(src, size)} * scaled_unity;
            break;
        case pk_header_field::dy:
            header.dy = long_form ? pk_signed_bytes(src, 4) : 0;
            break;
        case pk_header_field::w:
            header.w = long_form ? pk_signed_bytes(src, 4)
                                 : static_cast<std::int32_t>(pk_unsigned_bytes(src, size));
            break;
        case pk_header_field::h:
            header.h = long_form ? pk_signed_bytes(src, 4)
                                 : static_cast<std::int32_t>(pk_unsigned_bytes(src, size));
            break;
        case pk_header_field::hoff:
            header.hoff = pk_signed_bytes(src, long_form ? 4 : size);
            break;
        case pk_header_field::voff:
            header.voff = pk_signed_bytes(src, long_form ? 4 : size);
            break;
        case pk_header_field::done:
            break;
        }
    }
}
