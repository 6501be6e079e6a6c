// The packet form that holds a character's values, and the header bytes of each form.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "packing_fixture.h"

using namespace packing_test;

namespace {

// Escapements in the cases are in units where one pixel is 65536, so 9 * pixel is a whole nine
// pixels and 9 * pixel + 1 is not a whole number of pixels.
constexpr std::int64_t pixel = 65536;

// Turns a form into text so that EXPECT_STREQ names both forms when a case fails; "?" covers a
// value outside the three enumerators.
const char* form_name(pk_form form)
{
    switch (form) {
    case pk_form::short_form: return "short";
    case pk_form::extended_short: return "extended short";
    case pk_form::long_form: return "long";
    }
    return "?";
}

} // namespace

// Each case starts from the same small character and changes one value, checked on both sides of a
// limit. The raster limits come from pl, the raster plus the header bytes after the code: 1015 + 8
// = 1023 is the largest short pl, and 196594 + 13 = 196607 the largest extended one. A code over
// 255, a negative w, code or TFM width, a TFM width past 24 bits, a dx that is not whole pixels or
// is negative, and any nonzero dy skip the extended form and go straight to long.
TEST(PackingForms, EachValueSelectsTheSmallestFormThatHoldsIt)
{
    constexpr pk_form short_form = pk_form::short_form;
    constexpr pk_form extended = pk_form::extended_short;
    constexpr pk_form long_form = pk_form::long_form;
    struct form_case {
        const char* what;
        std::function<void(pk_char_fields&)> change;
        std::int64_t raster_size;
        pk_form form;
    };
    // The change for the raster-size cases, which keep every base value.
    const auto none = [](pk_char_fields&) {};
    const std::vector<form_case> cases = {
        {"small values", none, 10, short_form},
        {"raster of 1015 bytes (pl 1023)", none, 1015, short_form},
        {"raster of 1016 bytes", none, 1016, extended},
        {"raster of 196594 bytes", none, 196594, extended},
        {"raster of 196595 bytes", none, 196595, long_form},
        {"hoff -128", [](pk_char_fields& f) { f.hoff = -128; }, 10, short_form},
        {"hoff -129", [](pk_char_fields& f) { f.hoff = -129; }, 10, extended},
        {"hoff 128", [](pk_char_fields& f) { f.hoff = 128; }, 10, extended},
        {"voff 127", [](pk_char_fields& f) { f.voff = 127; }, 10, short_form},
        {"voff 128", [](pk_char_fields& f) { f.voff = 128; }, 10, extended},
        {"voff -129", [](pk_char_fields& f) { f.voff = -129; }, 10, extended},
        {"hoff -32768", [](pk_char_fields& f) { f.hoff = -32768; }, 10, extended},
        {"hoff -32769", [](pk_char_fields& f) { f.hoff = -32769; }, 10, long_form},
        {"voff 32767", [](pk_char_fields& f) { f.voff = 32767; }, 10, extended},
        {"voff 32768", [](pk_char_fields& f) { f.voff = 32768; }, 10, long_form},
        {"w 255", [](pk_char_fields& f) { f.w = 255; }, 10, short_form},
        {"w 256", [](pk_char_fields& f) { f.w = 256; }, 10, extended},
        {"w 65535", [](pk_char_fields& f) { f.w = 65535; }, 10, extended},
        {"w 65536", [](pk_char_fields& f) { f.w = 65536; }, 10, long_form},
        {"w -1", [](pk_char_fields& f) { f.w = -1; }, 10, long_form},
        {"h 256", [](pk_char_fields& f) { f.h = 256; }, 10, extended},
        {"h 65536", [](pk_char_fields& f) { f.h = 65536; }, 10, long_form},
        {"code 255", [](pk_char_fields& f) { f.code = 255; }, 10, short_form},
        {"code 256", [](pk_char_fields& f) { f.code = 256; }, 10, long_form},
        {"code -1", [](pk_char_fields& f) { f.code = -1; }, 10, long_form},
        {"TFM width 2^24 - 1", [](pk_char_fields& f) { f.tfm_width = 16777215; }, 10, short_form},
        {"TFM width 2^24", [](pk_char_fields& f) { f.tfm_width = 16777216; }, 10, long_form},
        {"negative TFM width", [](pk_char_fields& f) { f.tfm_width = -1; }, 10, long_form},
        {"dx 255 pixels", [](pk_char_fields& f) { f.dx = 255 * pixel; }, 10, short_form},
        {"dx 256 pixels", [](pk_char_fields& f) { f.dx = 256 * pixel; }, 10, extended},
        {"dx 40000 pixels", [](pk_char_fields& f) { f.dx = 40000 * pixel; }, 10, extended},
        {"dx 65535 pixels", [](pk_char_fields& f) { f.dx = 65535 * pixel; }, 10, extended},
        {"dx 65536 pixels", [](pk_char_fields& f) { f.dx = 65536 * pixel; }, 10, long_form},
        {"dx not whole", [](pk_char_fields& f) { f.dx = 9 * pixel + 1; }, 10, long_form},
        {"negative dx", [](pk_char_fields& f) { f.dx = -pixel; }, 10, long_form},
        {"dy 1", [](pk_char_fields& f) { f.dy = 1; }, 10, long_form},
    };
    for (const form_case& c : cases) {
        pk_char_fields f;
        f.code = 65;
        f.tfm_width = 786432;
        f.dx = 9 * pixel;
        f.w = 10;
        f.h = 10;
        // The change runs after the base values are set, so it overrides only the field it names.
        c.change(f);
        EXPECT_STREQ(form_name(choose_form(f, c.raster_size)), form_name(c.form)) << c.what;
    }
}

// Each case writes one header and compares its bytes and the returned end. The flag byte is dyn_f
// * 16, plus 8 for black first, plus the form's bits: short 91 = 80 + 8 + 3, where 3 is 1023 / 256
// and the pl byte is 255; extended 230 = 224 + 4 + 2, where 2 is 196607 / 65536; long 223 = 208 +
// 8 + 7, with pl a full word of 128 = 100 + 28. The extended case has dyn_f 14, a bit map, and
// carries no black bit although turn_on is true.
TEST(PackingForms, HeadersOfTheThreeFormsAndTheirEnd)
{
    struct header_case {
        const char* what;
        pk_char_fields fields;
        pk_form form;
        pk_raster_encoding encoding;
        bool turn_on;
        std::vector<int> bytes;
        std::int64_t end;  // the code's end plus pl
    };
    const std::vector<header_case> cases = {
        {"short, pl 1023, black first",
         {200, 0xABCDEF, 255 * pixel, 0, 255, 1, -128, 127}, pk_form::short_form, {5, 1015}, true,
         {88 + 3, 255, 200, 0xAB, 0xCD, 0xEF, 255, 255, 1, 0x80, 0x7F}, 3 + 1023},
        {"extended short, pl 196607, bit map",
         {7, 1, 65535 * pixel, 0, 65535, 256, -32768, 32767}, pk_form::extended_short, {14, 196594},
         true,
         {224 + 4 + 2, 0xFF, 0xFF, 7, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0x80, 0, 0x7F, 0xFF},
         4 + 196607},
        {"long, code with extension 0x123456",
         {0x12345678, -1, -3 * pixel + 5, 7, 65536, 2, -1, 1}, pk_form::long_form, {13, 100}, true,
         {208 + 8 + 7, 0, 0, 0, 128, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFD, 0x00, 0x05, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 2,
          0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1},
         9 + 128},
    };
    // One sink serves all cases; take() reopens the file, so each header is compared alone.
    pk_sink sink;
    for (const header_case& c : cases) {
        // The end is where the raster must stop: after the flag, pl and code bytes (3 in short, 4
        // in extended, 9 in long form) plus pl.
        std::int64_t end = write_char_header(sink.pk, c.fields, c.form, c.encoding, c.turn_on);
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_EQ(sink.take(), bytes_of(c.bytes)) << c.what;
    }
}
