// The fixed-point numbers of the font formats, and the one rounding rule.
//
//   fix_word  signed 32 bits, 20 fraction bits: TFM widths, design sizes in points,
//             the TFM width field of a PK packet
//   scaled    signed 32 bits, 16 fraction bits: pixel quantities (hppp, vppp, dx,
//             dy, pixel widths), resolutions in dots per inch, ratios, numeric
//             specials
//
// The unities are 64-bit so that products with them never overflow.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr std::int64_t fix_word_unity = 1 << 20;
inline constexpr std::int64_t scaled_unity = 1 << 16;
inline constexpr double points_per_inch = 72.27;

// Round: to the nearest integer, halves away from zero. Values beyond any a font can
// hold are kept at +-2^62, and a value that is not a number gives 0, so that the
// result is always a defined 64-bit integer.
inline std::int64_t round_real(double x)
{
    constexpr double bound = 4611686018427387904.0;  // 2^62
    if (std::isnan(x))
        return 0;
    if (x > bound)
        x = bound;
    if (x < -bound)
        x = -bound;
    return static_cast<std::int64_t>(std::round(x));
}
