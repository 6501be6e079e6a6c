// The one rounding rule and the conversions between TFM widths, pixels, resolutions
// and magnifications that every program shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fixed_point.h"

TEST(FixedPoint, RoundTakesHalvesAwayFromZero)
{
    struct Case { double x; std::int64_t rounded; };
    const Case cases[] = {
        {0.5, 1},   {-0.5, -1},  {1.5, 2},   {-1.5, -2},  {2.5, 3},   {-2.5, -3},
        {0.49999999999999994, 0}, {-0.49999999999999994, 0},  // the doubles just below a half
        {2.4, 2},   {-2.6, -3},  {0.0, 0},   {-7.0, -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_real(c.x), c.rounded) << c.x;
    // Beyond any value a font can hold, and not a number at all: still defined.
    EXPECT_EQ(round_real(1e300), std::int64_t{1} << 62);
    EXPECT_EQ(round_real(-1e300), -(std::int64_t{1} << 62));
    EXPECT_EQ(round_real(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FixedPoint, HalvesMetInTheConversionsGoAwayFromZero)
{
    // One pixel per point at a design size of one point: a TFM width of 8 / 2^20 is
    // half a scaled unit.
    const double one_sixteenth = width_to_pixels_of(1 << 16, 1 << 20);
    EXPECT_EQ(one_sixteenth, 1.0 / 16);
    EXPECT_EQ(pix_width_of(8, one_sixteenth), 1);
    EXPECT_EQ(pix_width_of(-8, one_sixteenth), -1);
    EXPECT_EQ(pix_width_of(24, one_sixteenth), 2);
    EXPECT_EQ(pix_width_of(-24, one_sixteenth), -2);
    EXPECT_EQ(whole_pixels(32768), 1);      // 0.5 pixel
    EXPECT_EQ(whole_pixels(-32768), -1);
    EXPECT_EQ(whole_pixels(3 * 32768), 2);  // 1.5 pixels
    EXPECT_EQ(whole_pixels(-3 * 32768), -2);
    EXPECT_EQ(whole_pixels(32767), 0);
    // vppp / hppp = 1.5 / 2^16 and -1.5 / 2^16 as scaled ratios.
    EXPECT_EQ(aspect_ratio_of(131072, 3), 2);
    EXPECT_EQ(aspect_ratio_of(-131072, 3), -2);
}

TEST(FixedPoint, ResolutionPixelsPerPointAndMagnification)
{
    const std::int64_t dpi = scaled_unity;
    EXPECT_EQ(resolution_from_hppp(272046), 300 * dpi);
    EXPECT_EQ(resolution_from_hppp(544093), 600 * dpi);
    EXPECT_EQ(resolution_from_hppp(0), 0);
    EXPECT_EQ(resolution_from_hppp(10), 655);  // 0.011 dpi: one hundredth
    EXPECT_EQ(hppp_from_resolution(300 * dpi), 272046);
    EXPECT_EQ(hppp_from_resolution(100 * dpi), 90682);
    EXPECT_EQ(magnification_from_hppp(272046), 1500);
    EXPECT_EQ(magnification_from_hppp(-272046), -1500);
    EXPECT_EQ(magnification_from_hppp(18134), 100);  // 99.987
    EXPECT_EQ(magnification_from_hppp(5441), 30);    // 30.0004
    EXPECT_EQ(hppp_from_magnification(1500), 272046);
    EXPECT_EQ(aspect_ratio_of(272000, 276250), 66560);  // exactly 65 / 64
}

TEST(FixedPoint, TfmWidthsInPixels)
{
    const std::int32_t ten_points = 10 << 20;
    const std::int32_t three_quarters = 3 << 18;
    // 300 dpi: 0.75 of 10 points is 31.13 pixels.
    const double to_pixels = width_to_pixels_of(272046, ten_points);
    EXPECT_EQ(pix_width_of(three_quarters, to_pixels), 2040345);
    EXPECT_EQ(whole_pixels(2040345), 31);
    EXPECT_EQ(tfm_width_of(2040345, to_pixels), three_quarters);
    // The same width at magnification 1500 (300 dpi), in whole pixels.
    EXPECT_EQ(pix_width_of(three_quarters, pixel_factor_of(1500, ten_points)), 31);
    // ds div 16 truncates toward zero.
    EXPECT_EQ(pixel_factor_of(5, -31), pixel_factor_of(5, -16));
}

TEST(FixedPoint, RealsWithFixedPlacesRoundHalvesAwayFromZero)
{
    struct Case { double x; int places; const char* text; };
    const Case cases[] = {
        {1.015625, 5, "1.01563"},    // an exact tie; printf's "%.5f" gives 1.01562
        {-1.015625, 5, "-1.01563"},
        {0.015625, 5, "0.01563"},
        {1.2, 5, "1.20000"},
        {1.0000049, 5, "1.00000"},
        {0.9999951, 5, "1.00000"},   // carried into the units
        {-99.999995000001, 5, "-100.00000"},
        {2.5, 0, "3"},
        {-9.5, 0, "-10"},
        {1.0 / 3, 5, "0.33333"},
        {2147483647.0, 5, "2147483647.00000"},
        {std::numeric_limits<double>::infinity(), 5, "inf"},
        {-std::numeric_limits<double>::infinity(), 5, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed_decimal(c.x, c.places), c.text) << c.x;
}
