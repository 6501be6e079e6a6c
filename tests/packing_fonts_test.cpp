// Real fonts made by METAFONT and gftopk: every character, packed again from its pixels
// with the original's header values, must give gftopk's packet byte for byte.
//
// gftopk follows the same rules with two known exceptions, both of which decode to the
// same pixels: when the first row is repeated and begins black, it writes the repeat
// count in front of the first run rather than after it; and a bit map that begins black
// keeps the black-first bit in its flag byte. Such characters are counted and checked
// to decode to the right pixels; any other difference fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <utility>
#include <string>
#include <vector>

#include "packing_fixture.h"
#include "pk_builder.h"

using namespace packing_test;

namespace {

// The character packets of a PK file, as they stand in it.
std::vector<std::string> packets_of(const std::string& pk)
{
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(pk.at(at)); };
    const auto number = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 256 + byte(at + i);
        return v;
    };
    std::vector<std::string> packets;
    std::size_t at = 3 + byte(2) + 16;
    for (;;) {
        int command = byte(at);
        if (command == pk_post)
            return packets;
        if (command < pk_xxx1) {
            std::size_t end;  // the end of the code field plus pl
            if (command % 8 == 7)
                end = at + 9 + number(at + 1, 4);
            else if (command % 8 >= 4)
                end = at + 4 + (command % 4) * 65536 + number(at + 1, 2);
            else
                end = at + 3 + (command % 4) * 256 + byte(at + 1);
            packets.push_back(pk.substr(at, end - at));
            at = end;
        } else if (command <= pk_xxx4) {
            int n = command - pk_xxx1 + 1;
            at += 1 + n + number(at + 1, n);
        } else if (command == pk_yyy) {
            at += 5;
        } else {
            at += 1;  // no-op
        }
    }
}

} // namespace

TEST(PackingFonts, RealFontsPackAsGftopkPacksThem)
{
    const std::string dir = test_fonts_dir();
    if (dir.empty())
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    int characters = 0, repeated_black_top = 0, black_bit_maps = 0;
    pk_sink sink;
    for (const char* name : {"cmr10.300pk", "cmr10.600pk", "cmbx12.300pk", "cmbx12.600pk",
                             "cmex10.300pk", "cmex10.600pk", "cmr10.6000pk", "cmr10.24000pk"}) {
        const std::string pk = read_file(dir + "/" + name);
        const pk_decoded_font font = pk_decode(pk);
        const std::vector<std::string> packets = packets_of(pk);
        ASSERT_EQ(packets.size(), font.chars.size()) << name;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const pk_decoded_char& c = font.chars[i];
            const std::string where = std::string(name) + " code " + std::to_string(c.code);
            const bool black_first = c.w > 0 && c.h > 0 && c.rows[0][0] == '*';
            const pk_char_fields fields{c.code, c.tfm, c.dx, c.dy, c.w, c.h, c.hoff, c.voff};
            const packet p = pack_packet(sink, fields, run_counts_of(c.rows), black_first,
                                         pk_tie::packed_wins);
            ++characters;
            ASSERT_TRUE(p.length_ok && p.bitmap_ok) << where;
            if (p.bytes == packets[i])
                continue;

            const bool bit_map = p.encoding.dyn_f == pk_bitmap_dyn_f;
            if (bit_map && black_first) {
                std::string with_bit = p.bytes;
                with_bit[0] = static_cast<char>(with_bit[0] | 8);
                EXPECT_EQ(with_bit, packets[i]) << where << ": a black bit map differs beyond its flag";
                ++black_bit_maps;
            } else if (black_first && c.h > 1 && !one_colour(c.rows[0]) && c.rows[1] == c.rows[0]) {
                // gftopk's list has the top row's repeat count in front of the first run.
                std::vector<std::int32_t> counts = run_counts_of(c.rows);
                std::swap(counts[0], counts[1]);
                EXPECT_EQ(pack_packet(sink, fields, counts, black_first, pk_tie::packed_wins).bytes,
                          packets[i])
                    << where << ": differs from gftopk beyond the place of the top repeat count";
                ++repeated_black_top;
            } else {
                ADD_FAILURE() << where << ": the packet differs from gftopk's";
                continue;
            }
            const std::string alone = pk_preamble("", font.design_size, font.checksum, font.hppp,
                                                  font.vppp) + p.bytes;
            const pk_decoded_font again = pk_decode(alone + pk_postamble(alone.size()));
            EXPECT_EQ(again.chars.at(0).rows, c.rows) << where << ": packed to other pixels";
        }
    }
    std::cout << characters << " characters; differing from gftopk: " << repeated_black_top
              << " with a repeated top row beginning black, " << black_bit_maps
              << " bit maps beginning black\n";
}
