// The PK character-header reader that every PK reader shares, on packets made by the
// test builder in each of the three forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pk_builder.h"
#include "pk_char_header.h"

namespace {

// A packet's bytes after its flag byte.
struct string_source {
    const std::string& bytes;
    std::size_t next = 1;
    int next_byte() { return static_cast<unsigned char>(bytes.at(next++)); }
};

} // namespace

TEST(PkCharHeader, EveryFormGivesTheSameFields)
{
    struct Case {
        const char* what;
        pk_raw_packet p;
        pk_form form;
        std::int64_t dx;  // scaled
        std::size_t header_bytes;
    };
    pk_raw_packet short_p{0x58, 0, 65, 0x123456, 7, 0, 5, 4, -1, -128, "\xAB"};
    pk_raw_packet extended_p{0x5C, 0, 200, 0xFFFFFF, 65535, 0, 300, 65535, -32768, 32767, "\xAB"};
    pk_raw_packet long_p{0xE7, 0, -257, -5, -65536 * 3 / 2, 12345, 1, 2, INT32_MIN, INT32_MAX, "\xAB"};
    const Case cases[] = {
        {"short", short_p, pk_form::short_form, 7 * 65536LL, 10},
        // dm 65535 x 65536 is beyond 32 bits
        {"extended short", extended_p, pk_form::extended_short, 65535 * 65536LL, 16},
        {"long", long_p, pk_form::long_form, -65536 * 3 / 2, 36},
    };
    for (Case c : cases) {
        c.p.pl = pk_packet_length(c.p.flag, c.p.raster.size());
        const std::string packet = pk_packet(c.p);
        string_source src{packet};
        pk_char_header h = start_char_header(static_cast<unsigned char>(packet[0]));
        read_char_header(src, h);
        EXPECT_EQ(h.flag.form, c.form) << c.what;
        EXPECT_EQ(h.flag.dyn_f, c.p.flag / 16) << c.what;
        EXPECT_EQ(h.flag.turn_on, (c.p.flag & 8) != 0) << c.what;
        EXPECT_EQ(h.packet_length, c.p.pl) << c.what;
        EXPECT_EQ(h.code, c.p.code) << c.what;
        EXPECT_EQ(h.tfm_width, c.p.tfm) << c.what;
        EXPECT_EQ(h.dx, c.dx) << c.what;
        EXPECT_EQ(h.dy, c.p.dy) << c.what;
        EXPECT_EQ(h.w, c.p.w) << c.what;
        EXPECT_EQ(h.h, c.p.h) << c.what;
        EXPECT_EQ(h.hoff, c.p.hoff) << c.what;
        EXPECT_EQ(h.voff, c.p.voff) << c.what;
        EXPECT_EQ(h.next, pk_header_field::done) << c.what;
        // The header ends where the raster starts, and pl counts from after the code.
        EXPECT_EQ(src.next, 1 + c.header_bytes) << c.what;
        EXPECT_EQ(pk_header_size(c.form), static_cast<int>(c.header_bytes)) << c.what;
        EXPECT_EQ(pk_raster_length(h), 1) << c.what;
    }
}

TEST(PkCharHeader, ReadInStepsAReaderCanStopAtAField)
{
    pk_raw_packet p{0xE7, 0, 300, 0x80000, 0, 0, 70000, 1, 0, 0, ""};
    p.pl = pk_packet_length(p.flag, 0);
    const std::string packet = pk_packet(p);
    string_source src{packet};
    pk_char_header h = start_char_header(0xE7);
    read_char_header(src, h, pk_header_field::code);
    EXPECT_EQ(h.code, 300);
    EXPECT_EQ(src.next, 9u);  // flag, pl, code
    EXPECT_EQ(h.next, pk_header_field::tfm_width);
    read_char_header(src, h, pk_header_field::w);
    EXPECT_EQ(h.w, 70000);
    EXPECT_EQ(src.next, 25u);
    read_char_header(src, h);
    EXPECT_EQ(src.next, packet.size());
    // Reading again reads nothing.
    read_char_header(src, h);
    EXPECT_EQ(src.next, packet.size());
}

TEST(PkCharHeader, ShortFormLengthsTakeTheFlagsHighBits)
{
    // f mod 4 = 3 in the short form: pl = 3 x 256 + the length byte; in the extended
    // short form f mod 4 = 2: pl = 2 x 65536 + the two length bytes.
    const std::string short_bytes = std::string("\x03\xFF\x41", 3) + std::string(8, '\0');
    string_source s1{short_bytes};
    pk_char_header h1 = start_char_header(0x03);
    read_char_header(s1, h1);
    EXPECT_EQ(h1.packet_length, 1023);
    EXPECT_EQ(pk_raster_length(h1), 1015);

    const std::string extended_bytes = std::string("\x06\xFF\xFF\x41", 4) + std::string(13, '\0');
    string_source s2{extended_bytes};
    pk_char_header h2 = start_char_header(0x06);
    read_char_header(s2, h2);
    EXPECT_EQ(h2.packet_length, 196607);
    EXPECT_EQ(pk_raster_length(h2), 196594);
}
