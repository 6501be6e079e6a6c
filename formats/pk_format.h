// The PK packed font format: command bytes, the flag byte of a character packet, and
// the packed numbers of a run-count raster. Readers (Lumbrel, Tessaro) and writers
// (Kestrine, Morvane) share these definitions; each reader does its own checks.
#pragma once

#include <cstdint>
#include <limits>

inline constexpr int pk_xxx1 = 240;   // xxx1..xxx4: special strings
inline constexpr int pk_xxx4 = 243;
inline constexpr int pk_yyy = 244;    // numeric special
inline constexpr int pk_post = 245;
inline constexpr int pk_no_op = 246;
inline constexpr int pk_pre = 247;
inline constexpr int pk_id = 89;      // the identification byte after pre

inline constexpr int pk_bitmap_dyn_f = 14;  // dyn_f of a bit-map raster

// Bytes of a packet header after the code field, that the packet length counts
// before the raster starts.
inline constexpr int pk_short_header = 8;
inline constexpr int pk_extended_header = 13;
inline constexpr int pk_long_header = 28;

enum class pk_form : std::uint8_t { short_form, extended_short, long_form };

// The flag byte f (0..239):
//   bits 7..4  dyn_f      14 = bit map, 0..13 = run counts
//   bit  3     turn_on    the first run is black
//   bits 2..0  form       0..3 short, 4..6 extended short, 7 long;
//                         in the short forms, f mod 4 is the high part of the length
struct pk_flag {
    int dyn_f;
    bool turn_on;
    pk_form form;
    int length_high;  // f mod 4
};

constexpr pk_flag decode_flag(int f)
{
    int low = f % 8;
    pk_form form = low == 7 ? pk_form::long_form
                 : low >= 4 ? pk_form::extended_short
                            : pk_form::short_form;
    return pk_flag{f / 16, (f % 16) >= 8, form, f % 4};
}

// Packed numbers. A Source gives the raster's nybbles:
//   int next_nybble();                       the next nybble, 0..15; does not return
//                                            when the raster has none left
//   [[noreturn]] void bad_repeat_count(pk_repeat_error);
enum class pk_repeat_error : std::uint8_t {
    second_repeat_count,   // a row already has a repeat count
    nested_repeat_counts,  // a repeat count begins with 14 or 15
};

// A reader takes a packed number for every run of a raster: the steps every number
// takes (pk_run_count, pk_number_from, pk_large_number) are kept inline, so that the
// reader's nybble source can stay in registers for the whole of a row.
//
// The value of a large packed number, whose first nybble 0 has been read. Numbers
// too large for 32 bits (no raster has such a run) are held at the largest value.
template <class Source>
[[gnu::always_inline]] inline std::int32_t pk_large_number(Source& src, int dyn_f)
{
    std::int64_t zeros = 1;
    int i;
    while ((i = src.next_nybble()) == 0)
        ++zeros;
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t j = i;
    for (std::int64_t k = 0; k < zeros; ++k) {
        int n = src.next_nybble();
        if (j <= limit)
            j = 16 * j + n;
    }
    j = j - 15 + (13 - dyn_f) * 16 + dyn_f;
    return static_cast<std::int32_t>(j < limit ? j : limit);
}

// The value of a packed number whose first nybble i (0..13) has been read.
template <class Source>
[[gnu::always_inline]] inline std::int32_t pk_number_from(Source& src, int dyn_f, int i)
{
    if (i == 0)
        return pk_large_number(src, dyn_f);
    if (i <= dyn_f)
        return i;
    return (i - dyn_f - 1) * 16 + src.next_nybble() + dyn_f + 1;
}

// The run count after a first nybble of 14 or 15: the repeat count it brings is
// stored in repeat_count, which must be 0 then (see pk_run_count).
template <class Source>
std::int32_t pk_repeated_run_count(Source& src, int dyn_f, std::int32_t& repeat_count, int i)
{
    if (repeat_count != 0)
        src.bad_repeat_count(repeat_count > 0 ? pk_repeat_error::second_repeat_count
                                              : pk_repeat_error::nested_repeat_counts);
    if (i == 14) {
        repeat_count = -1;
        int first = src.next_nybble();
        if (first >= 14)
            src.bad_repeat_count(pk_repeat_error::nested_repeat_counts);
        repeat_count = pk_number_from(src, dyn_f, first);
    } else {
        repeat_count = 1;
    }
    i = src.next_nybble();
    if (i >= 14)
        src.bad_repeat_count(pk_repeat_error::second_repeat_count);
    return pk_number_from(src, dyn_f, i);
}

// The next run count. A repeat count in front of it (nybble 14 and a packed number,
// or nybble 15 for 1) is stored in repeat_count, which must be 0 then; it holds -1
// while a repeat count is being read. A repeat count may not begin with 14 or 15, nor
// may the run count after it.
template <class Source>
[[gnu::always_inline]] inline std::int32_t pk_run_count(Source& src, int dyn_f,
                                                        std::int32_t& repeat_count)
{
    int i = src.next_nybble();
    if (i < 14)
        return pk_number_from(src, dyn_f, i);
    return pk_repeated_run_count(src, dyn_f, repeat_count, i);
}
