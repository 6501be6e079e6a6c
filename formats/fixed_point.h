// The fixed-point numbers of the font formats, the one rounding rule, and every
// conversion between TFM widths, pixels, resolutions and magnifications.
//
//   fix_word  signed 32 bits, 20 fraction bits: TFM widths, design sizes in points,
//             the TFM width field of a PK packet
//   scaled    signed 32 bits, 16 fraction bits: pixel quantities (hppp, vppp, dx,
//             dy, pixel widths), resolutions in dots per inch, ratios, numeric
//             specials
//
// The units the conversions meet: hppp is pixels per point (scaled); a resolution is
// dots per inch (scaled); a PXL magnification is five times the dots per inch (a plain
// integer); a TFM width is a fraction of the design size (fix_word), and the design
// size is in points (fix_word). An inch has 72.27 points.
//
// The real steps are done in double precision, in the order written here, so that
// every program gets the same bits, and rounded by round_real.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

inline constexpr std::int64_t fix_word_unity = 1 << 20;
inline constexpr std::int64_t scaled_unity = 1 << 16;
inline constexpr double points_per_inch = 72.27;
// hppp x 7227 / 65536 is the resolution in hundredths of a dot per inch; 655.36 turns
// hundredths into a scaled value.
inline constexpr double hundredths_per_point = 7227.0;
inline constexpr double scaled_per_hundredth = 655.36;
// A PXL magnification counts fifths of a dot per inch.
inline constexpr int magnification_per_dpi = 5;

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

// ---- Pixels per point, resolution, magnification

// The resolution that hppp implies, first rounded to hundredths of a dot per inch:
// Round(Round(hppp x 7227 / 65536) x 655.36), scaled. 272046 (300 dpi) gives 300 x 2^16.
inline std::int64_t resolution_from_hppp(std::int32_t hppp)
{
    std::int64_t hundredths = round_real(hppp * hundredths_per_point / scaled_unity);
    return round_real(static_cast<double>(hundredths) * scaled_per_hundredth);
}

// Pixels per point from a resolution (scaled dots per inch): Round(resolution / 72.27).
// 300 x 2^16 gives 272046.
inline std::int64_t hppp_from_resolution(std::int64_t resolution)
{
    return round_real(static_cast<double>(resolution) / points_per_inch);
}

// The PXL magnification, five times the resolution, from hppp:
// Round(hppp x 72.27 x 5 / 65536). 272046 gives 1500.
inline std::int64_t magnification_from_hppp(std::int32_t hppp)
{
    return round_real(static_cast<double>(hppp) * points_per_inch * magnification_per_dpi /
                      static_cast<double>(scaled_unity));
}

// Pixels per point from a PXL magnification: Round(magnification x 65536 / 72.27 / 5).
// 1500 gives 272046.
inline std::int64_t hppp_from_magnification(std::int64_t magnification)
{
    return round_real(static_cast<double>(magnification * scaled_unity) / points_per_inch /
                      magnification_per_dpi);
}

// The aspect ratio vppp / hppp as a scaled value: Round(vppp / hppp x 65536).
inline std::int64_t aspect_ratio_of(std::int32_t hppp, std::int32_t vppp)
{
    return round_real(static_cast<double>(vppp) / hppp * static_cast<double>(scaled_unity));
}

// ---- TFM widths and pixels

// The factor that turns a TFM width (fix_word) into scaled pixels, from pixels per
// point and the design size: (hppp / 2^20) x (design_size / 2^20).
inline double width_to_pixels_of(std::int32_t hppp, std::int32_t design_size)
{
    return (hppp / static_cast<double>(fix_word_unity)) *
           (design_size / static_cast<double>(fix_word_unity));
}

// The factor that turns a TFM width (fix_word) into whole pixels, from a PXL
// magnification and the design size: mag x ((ds div 16) / 65536) / 72.27 / (5 x 2^20),
// ds div 16 truncating toward zero.
inline double pixel_factor_of(std::int64_t magnification, std::int32_t design_size)
{
    return static_cast<double>(magnification) *
           (static_cast<double>(design_size / 16) / static_cast<double>(scaled_unity)) /
           points_per_inch / static_cast<double>(magnification_per_dpi * fix_word_unity);
}

// A TFM width in the unit of the factor: Round(tfm_width x factor). With
// width_to_pixels_of it is the pixel width, scaled; with pixel_factor_of, whole pixels.
inline std::int64_t pix_width_of(std::int64_t tfm_width, double factor)
{
    return round_real(static_cast<double>(tfm_width) * factor);
}

// A TFM width in scaled pixels back to a TFM width: Round(pix_width / width_to_pixels).
inline std::int64_t tfm_width_of(std::int64_t pix_width, double width_to_pixels)
{
    return round_real(static_cast<double>(pix_width) / width_to_pixels);
}

// A scaled value rounded to whole pixels: Round(v / 65536).
inline std::int64_t whole_pixels(std::int64_t scaled)
{
    return round_real(static_cast<double>(scaled) / static_cast<double>(scaled_unity));
}

// ---- Reals as text

// x with exactly `places` digits after the decimal point (at most 9), rounded half
// away from zero as every real of the programs is: 1.015625 gives 1.01563 with five
// places. Infinities and NaN read as printf writes them.
std::string fixed_decimal(double x, int places);
