// The PK and TFM builders and the reference PK reader that the other tests rely on:
// the format's own examples, round trips through every packet form and raster
// encoding, the malformed files the reader must refuse, and Debian's pktype and
// tftopl as independent judges.
#include <gtest/gtest.h>

#include <sstream>

#include "pk_builder.h"
#include "run_program.h"
#include "tex_tools.h"

namespace {

// Fills the fields from the code and size so that each sample differs in them: code 65, w 7, h 9
// gives tfm 0x0A0041, dx 9 pixels (589824 scaled), hoff -1, voff 7 and dy 0.
pk_glyph glyph(std::int32_t code, std::int32_t w, std::int32_t h, std::vector<std::string> rows)
{
    pk_glyph g;
    g.code = code;
    g.tfm = 0x0A0000 + code;
    g.dx = (w + 2) * 65536;
    g.hoff = -1;
    g.voff = h - 2;
    g.w = w;
    g.h = h;
    g.rows = std::move(rows);
    return g;
}

// A filled ellipse, w by h: its white margins need large run counts with small dyn_f.
pk_glyph disc(std::int32_t code, std::int32_t w, std::int32_t h)
{
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) {
            // Pixel centres are mapped onto -1..1 on both axes and those with x² + y² ≤ 0.8 are
            // black, so the edges of the box stay white.
            double x = (c + 0.5 - w / 2.0) / (w / 2.0), y = (r + 0.5 - h / 2.0) / (h / 2.0);
            row.push_back(x * x + y * y <= 0.8 ? '*' : '.');
        }
        rows.push_back(row);
    }
    return glyph(code, w, h, rows);
}

// Glyphs that between them reach every path of the encoders: repeated rows, rows all
// of one colour, runs crossing row ends, empty rasters, and values that only the
// extended short or the long form can hold.
std::vector<pk_glyph> sample_glyphs()
{
    std::vector<pk_glyph> g;
    g.push_back(glyph(65, 7, 9,
                      {"...*...", "..*.*..", "..*.*..", ".*...*.", ".*****.", "*.....*", "*.....*",
                       "*.....*", "*.....*"}));
    g.push_back(glyph(66, 40, 3, {"*.......................................*",
                                  "**************************************..",
                                  ".....................................***"}));
    g.push_back(glyph(67, 8, 8, std::vector<std::string>(8, "********")));
    // No rows at all: star_rows reads the missing rows as white, and the round trips check that
    // the builder does the same.
    g.push_back(glyph(68, 6, 5, {}));                       // all white
    g.push_back(glyph(69, 0, 0, {}));                       // no raster
    g.push_back(glyph(70, 5, 0, {}));
    g.push_back(glyph(71, 1, 1, {"*"}));
    g.push_back(glyph(72, 4, 6, {"****", "****", "*..*", "*..*", "*..*", "...."}));
    g.push_back(disc(73, 300, 200));                        // extended short form
    g.push_back(disc(74, 60, 40));
    // The last row is shorter than w, and its missing columns count as white.
    pk_glyph long_only = glyph(75, 12, 4, {"*..........*", "*..........*", ".**********.", "*"});
    // A code above 255, a nonzero dy, a negative tfm and a dx that is not whole pixels can each be
    // held only by the long form.
    long_only.code = 70000;
    long_only.dy = -65536;
    long_only.tfm = -0x8000;
    long_only.dx = 12345;
    g.push_back(long_only);
    pk_glyph far_offsets = glyph(76, 3, 2, {"*.*", ".*."});
    // Offsets outside a signed byte leave the short form, as hoff -129 does in
    // SmallestFormAndItsLimits.
    far_offsets.hoff = 200;
    far_offsets.voff = -300;
    g.push_back(far_offsets);
    return g;
}

// Normalises a glyph to what pk_decode gives: exactly h rows of w characters, '*' black and ' '
// white, with missing rows or columns white and extra ones dropped.
std::vector<std::string> star_rows(const pk_glyph& g)
{
    std::vector<std::string> rows;
    for (int r = 0; r < g.h; ++r) {
        std::string row;
        for (int c = 0; c < g.w; ++c)
            row.push_back(r < static_cast<int>(g.rows.size()) &&
                                  c < static_cast<int>(g.rows[r].size()) && g.rows[r][c] == '*'
                              ? '*'
                              : ' ');
        rows.push_back(row);
    }
    return rows;
}

std::string one_char_font(const std::string& packet)
{
    // Wraps one packet in a preamble and a postamble, which pads the file to a multiple of 4
    // bytes; 10 << 20 is a design size of 10 as a fix_word.
    std::string f = pk_preamble("x", 10 << 20, 0, 0x40000, 0x40000) + packet;
    return f + pk_postamble(f.size());
}

// A packet of one row of w pixels whose raster is the given nybbles, first run black.
std::string row_packet(int dyn_f, std::int32_t w, std::int32_t h, const std::vector<int>& nybbles)
{
    pk_raw_packet p;
    // The flag holds dyn_f in its high nybble, 8 for turn_on (first run black) and 7 for the long
    // form: dyn_f 13 gives 13 * 16 + 15 = 223.
    p.flag = dyn_f * 16 + 8 + 7;
    p.code = 1;
    p.w = w;
    p.h = h;
    p.raster = pk_nybbles(nybbles);
    // pl is computed from the raster, so that only the raster can be wrong.
    p.pl = pk_packet_length(p.flag, p.raster.size());
    return one_char_font(pk_packet(p));
}

// A character as pktype lists it: the header lines, then the raster as rows of '*'
// and '.' (bit maps) or as run counts (n black, (n) white, [n] repeat count), with
// the blanks and line ends taken out.
struct pktype_char {
    long code = 0, tfm = 0, dx = 0, dy = 0, w = 0, h = 0, hoff = 0, voff = 0;
    int dyn_f = -1;
    std::string raster;
};

// Reads pktype's listing line by line. A line whose first word ends in ':' is a command at a file
// offset, and the ones naming a flag byte start a character. The header lines fill that
// character's fields. Every line after its Height line, up to the next command, is raster and is
// kept without blanks. Lines before the first character are ignored.
std::vector<pktype_char> pktype_listing(const std::string& output)
{
    std::vector<pktype_char> chars;
    std::istringstream in(output);
    std::string line;
    bool in_raster = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (!first.empty() && first.back() == ':') {
            in_raster = false;
            if (line.find("Flag byte") != std::string::npos) {
                chars.push_back({});
                // %*d skips the offset and the flag byte, so only the character code is stored.
                std::sscanf(line.c_str(), "%*d: Flag byte = %*d Character = %ld", &chars.back().code);
            }
        } else if (chars.empty()) {
        } else if (line.find("Dynamic packing variable") != std::string::npos) {
            std::sscanf(line.c_str(), " Dynamic packing variable = %d", &chars.back().dyn_f);
        } else if (line.find("TFM width") != std::string::npos) {
            std::sscanf(line.c_str(), " TFM width = %ld dx = %ld dy = %ld", &chars.back().tfm,
                        &chars.back().dx, &chars.back().dy);
        } else if (line.find("Height") != std::string::npos) {
            std::sscanf(line.c_str(), " Height = %ld Width = %ld X-offset = %ld Y-offset = %ld",
                        &chars.back().h, &chars.back().w, &chars.back().hoff, &chars.back().voff);
            in_raster = true;
        } else if (in_raster) {
            for (char c : line)
                if (c != ' ')
                    chars.back().raster.push_back(c);
        }
    }
    return chars;
}

// The raster of a glyph as pktype lists it, given the encoding the packet used.
std::string pktype_raster(const pk_glyph& g, int dyn_f, bool repeat_counts)
{
    // Builds what pktype would print: nothing for an empty raster, and rows of '*' and '.' for a
    // bit map. Otherwise it gives the run counts, with the colour alternating from turn_on and
    // each repeat count written as [n] without changing the colour; counts {-2, 1, 2, 1} with
    // turn_on give "[2]1(2)1".
    std::string listed;
    if (g.w == 0 || g.h == 0)
        return listed;
    if (dyn_f == 14) {
        for (const std::string& row : star_rows(g))
            for (char p : row)
                listed.push_back(p == '*' ? '*' : '.');
        return listed;
    }
    // The glyph is encoded only to learn which colour its first run has.
    bool black = pk_encode_raster(g, {dyn_f, repeat_counts}).turn_on;
    for (std::int64_t n : pk_run_counts(g, repeat_counts)) {
        if (n < 0) {
            listed += "[" + std::to_string(-n) + "]";
            continue;
        }
        listed += black ? std::to_string(n) : "(" + std::to_string(n) + ")";
        black = !black;
    }
    return listed;
}

}  // namespace

// Worked by hand for dyn_f 8: two nybbles reach (13 - 8) * 16 + 8 = 88. So 50 becomes (50 - 9) /
// 16 + 9 = 11 and (50 - 9) % 16 = 9. 200 lies beyond 88 and becomes 200 - 88 + 15 = 127 = 0x7F,
// written as 7 and 15 after one 0.
TEST(PkPackedNumber, FormatExamples)
{
    struct Case { int dyn_f; std::int64_t n; std::vector<int> nybbles; };
    const Case cases[] = {
        {8, 5, {5}},
        {8, 50, {11, 9}},
        {8, 200, {0, 7, 15}},
        {8, 9, {9, 0}},
        {0, 1, {1, 0}},
        {0, 208, {13, 15}},
        {0, 209, {0, 1, 0}},
        {13, 13, {13}},
        {13, 14, {0, 1, 0}},
        {13, 14 + 239, {0, 15, 15}},
        {13, 14 + 240, {0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pk_packed_number(c.n, c.dyn_f), c.nybbles) << "dyn_f " << c.dyn_f << " n " << c.n;
}

// Every dyn_f, at the edges of the one-, two- and more-nybble ranges: the builder's
// numbers read back through the reference reader as one black run.
TEST(PkPackedNumber, ReadsBackAtEveryRangeEdge)
{
    for (int dyn_f = 0; dyn_f <= 13; ++dyn_f) {
        // two_max is the largest number that two nybbles hold. Above it, n is written as the hex
        // digits of n - two_max + 15 after one 0 fewer than there are digits. So two_max + 240 is
        // the last with two digits and two_max + 4080 the last with three.
        std::int64_t two_max = (13 - dyn_f) * 16 + dyn_f;
        for (std::int64_t n : {std::int64_t{1}, std::int64_t{dyn_f}, std::int64_t{dyn_f} + 1, two_max,
                               two_max + 1, two_max + 240, two_max + 241, two_max + 4080,
                               two_max + 4081, std::int64_t{70000}}) {
            // With dyn_f 0 the value dyn_f itself is 0, and 0 is no packed number.
            if (n < 1)
                continue;
            // A one-row raster exactly n wide, so the single black run of n fills it and nothing
            // else is read.
            pk_decoded_font f = pk_decode(row_packet(dyn_f, static_cast<std::int32_t>(n), 1,
                                                     pk_packed_number(n, dyn_f)));
            ASSERT_EQ(f.chars.size(), 1u);
            EXPECT_EQ(f.chars[0].rows[0], std::string(static_cast<std::size_t>(n), '*'))
                << "dyn_f " << dyn_f << " n " << n;
        }
    }
}

TEST(PkBitMap, ThreeByThreeTakesTwoBytes)
{
    pk_glyph g = glyph(1, 3, 3, {"*.*", ".*.", "*.*"});
    pk_raster r = pk_encode_raster(g, {14, true});
    EXPECT_EQ(r.dyn_f, 14);
    // The nine bits 101 010 101 fill AA and the top bit of 80, and the seven bits after them are 0
    // padding.
    EXPECT_EQ(r.bytes, std::string("\xAA\x80", 2));
}

TEST(PkRunCounts, RepeatCountsGoWithTheFirstRunStartingInTheRow)
{
    struct Case {
        const char* what;
        pk_glyph g;
        bool repeats;
        std::vector<std::int64_t> counts;
    };
    // The counts of each case cover w * h pixels, and runs go on across row ends. A repeat count
    // sits before the first run that starts inside its row. In the solid-rows case the 9 starts in
    // row 0, so the repeat count for row 2 goes with the white 2, and the two equal solid rows
    // take none.
    const Case cases[] = {
        {"three equal rows", glyph(1, 4, 3, {"*..*", "*..*", "*..*"}), true, {-2, 1, 2, 1}},
        {"no repeat counts asked", glyph(1, 4, 3, {"*..*", "*..*", "*..*"}), false,
         {1, 2, 2, 2, 2, 2, 1}},
        {"solid rows take none", glyph(1, 4, 4, {"****", "****", "*..*", "*..*"}), true,
         {9, -1, 2, 1}},
        {"run going on into the repeated row", glyph(1, 4, 3, {"..**", "*..*", "*..*"}), true,
         {2, 3, -1, 2, 1}},
        {"run starting at column 0", glyph(1, 4, 3, {"..*.", "*..*", "*..*"}), true,
         {2, 1, 1, -1, 1, 2, 1}},
        {"white first", glyph(1, 3, 2, {"..*", ".**"}), true, {2, 1, 1, 2}},
        {"all white", glyph(1, 3, 2, {}), true, {6}},
        {"empty", glyph(1, 0, 4, {}), true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pk_run_counts(c.g, c.repeats), c.counts) << c.what;

    // At dyn_f 13 a repeat count of 2 is nybble 14 and then 2, a repeat count of 1 is nybble 15
    // alone, and the runs 1, 2 and 9 take one nybble each.
    pk_raster r = pk_encode_raster(cases[0].g, {13, true});
    EXPECT_TRUE(r.turn_on);
    EXPECT_EQ(r.bytes, pk_nybbles({14, 2, 1, 2, 1}));
    r = pk_encode_raster(cases[2].g, {13, true});
    EXPECT_EQ(r.bytes, pk_nybbles({9, 15, 2, 1}));
}

TEST(PkCharacter, EveryFormAndEncodingRoundTrips)
{
    // The bit map, the best dyn_f with and without repeat counts, and each dyn_f 0..13 both ways
    // make 31 encodings, each tried in all four forms.
    std::vector<pk_encoding> encodings = {{14, true}, {-1, true}, {-1, false}};
    for (int d = 0; d <= 13; ++d) {
        encodings.push_back({d, true});
        encodings.push_back({d, false});
    }
    const pk_packet_form forms[] = {pk_packet_form::short_form, pk_packet_form::extended_short,
                                    pk_packet_form::long_form, pk_packet_form::smallest};
    for (const pk_glyph& g : sample_glyphs())
        for (const pk_encoding& e : encodings)
            for (pk_packet_form form : forms) {
                std::string packet;
                try {
                    packet = pk_character(g, form, e);
                } catch (const std::invalid_argument&) {
                    ASSERT_TRUE(form == pk_packet_form::short_form ||
                                form == pk_packet_form::extended_short);
                    continue;
                }
                std::string where = "code " + std::to_string(g.code) + " dyn_f " +
                                    std::to_string(e.dyn_f) + " repeats " +
                                    std::to_string(e.repeat_counts) + " form " +
                                    std::to_string(static_cast<int>(form));
                pk_decoded_font f = pk_decode(one_char_font(packet));
                ASSERT_EQ(f.chars.size(), 1u) << where;
                const pk_decoded_char& c = f.chars[0];
                // The low three bits of the flag name the form: 0..3 short, whose two low bits
                // also carry pl's high bits, 4..6 extended short and 7 long.
                int f_form = c.flag % 8;
                if (form == pk_packet_form::short_form) {
                    EXPECT_LT(f_form, 4) << where;
                } else if (form == pk_packet_form::extended_short) {
                    EXPECT_TRUE(f_form >= 4 && f_form < 7) << where;
                } else if (form == pk_packet_form::long_form) {
                    EXPECT_EQ(f_form, 7) << where;
                }
                // A dyn_f of -1 leaves the choice to the builder, so only a fixed one is compared.
                if (e.dyn_f >= 0) {
                    EXPECT_EQ(c.flag / 16, e.dyn_f) << where;
                }
                EXPECT_EQ(c.code, g.code) << where;
                EXPECT_EQ(c.tfm, g.tfm) << where;
                EXPECT_EQ(c.dx, g.dx) << where;
                EXPECT_EQ(c.dy, g.dy) << where;
                EXPECT_EQ(c.w, g.w) << where;
                EXPECT_EQ(c.h, g.h) << where;
                EXPECT_EQ(c.hoff, g.hoff) << where;
                EXPECT_EQ(c.voff, g.voff) << where;
                EXPECT_EQ(c.rows, star_rows(g)) << where;
            }
}

TEST(PkCharacter, SmallestFormAndItsLimits)
{
    struct Case { const char* what; pk_glyph g; int form_low, form_high; };
    pk_glyph base = glyph(65, 2, 2, {"*.", ".*"});
    auto with = [&](auto change) { pk_glyph g = base; change(g); return g; };
    // The cases sit on either side of each limit. dm is one byte, so 255 pixels fit and 256 do
    // not, and hoff -129 is below a signed byte. A tfm of 2^24, a negative tfm, code 256, a dx
    // that is not whole pixels or any dy leave only the long form.
    const Case cases[] = {
        {"plain", base, 0, 3},
        {"dx 255 pixels", with([](pk_glyph& g) { g.dx = 255 * 65536; }), 0, 3},
        {"dx 256 pixels", with([](pk_glyph& g) { g.dx = 256 * 65536; }), 4, 6},
        {"hoff -129", with([](pk_glyph& g) { g.hoff = -129; }), 4, 6},
        {"tfm 2^24", with([](pk_glyph& g) { g.tfm = 1 << 24; }), 7, 7},
        {"negative tfm", with([](pk_glyph& g) { g.tfm = -1; }), 7, 7},
        {"code 256", with([](pk_glyph& g) { g.code = 256; }), 7, 7},
        {"fractional dx", with([](pk_glyph& g) { g.dx = 65537; }), 7, 7},
        {"dy", with([](pk_glyph& g) { g.dy = 65536; }), 7, 7},
    };
    for (const Case& c : cases) {
        int flag = static_cast<unsigned char>(pk_character(c.g)[0]);
        EXPECT_GE(flag % 8, c.form_low) << c.what;
        EXPECT_LE(flag % 8, c.form_high) << c.what;
    }
    // cases[6] is code 256, so asking for either form that cannot hold it throws.
    EXPECT_THROW(pk_character(cases[6].g, pk_packet_form::short_form), std::invalid_argument);
    EXPECT_THROW(pk_character(cases[6].g, pk_packet_form::extended_short), std::invalid_argument);

    // The short form's length reaches 1023 (a 1015-byte bit map), the flag holding
    // the high bits.
    pk_glyph big = glyph(1, 203, 40, std::vector<std::string>(40, std::string(203, '*')));
    // 203 * 40 = 8120 bits are 1015 bytes, and with the 8 header bytes after the code that makes
    // pl 1023. Flag 14 * 16 + 3 and pl byte 255 give 3 * 256 + 255 = 1023, and the packet adds the
    // flag, pl and code bytes.
    std::string packet = pk_character(big, pk_packet_form::smallest, {14, true});
    EXPECT_EQ(packet.size(), 3u + 1023u);
    EXPECT_EQ(static_cast<unsigned char>(packet[0]), 14 * 16 + 3);
    EXPECT_EQ(static_cast<unsigned char>(packet[1]), 255);
    // 204 columns need 1020 bytes, so pl 1028 no longer fits and the smallest form becomes
    // extended short.
    big.w = 204;
    for (std::string& row : big.rows)
        row.push_back('*');
    packet = pk_character(big, pk_packet_form::smallest, {14, true});
    EXPECT_EQ(static_cast<unsigned char>(packet[0]) % 8, 4);  // extended short
}

TEST(PkPacket, RawHeaderBytes)
{
    pk_raw_packet p;
    p.flag = 0x58;
    p.pl = 0x1FF;  // the high bit lives in the flag, which the caller chose
    p.code = 65;
    p.tfm = 0x123456;
    p.dx = 7;
    p.w = 5;
    p.h = 4;
    p.hoff = -1;
    p.voff = 3;
    p.raster = "\x12";
    // Short form: flag, pl's low byte, code, three tfm bytes, dm, w, h, hoff, voff, then the
    // raster.
    EXPECT_EQ(pk_packet(p), std::string("\x58\xFF\x41\x12\x34\x56\x07\x05\x04\xFF\x03\x12", 12));
    p.flag = 0x07;
    p.pl = 29;
    p.dx = -2;
    p.dy = 1;
    // Long form: flag, then pl, code, tfm, dx and dy in four bytes each, 21 bytes before w; dx -2
    // is FF FF FF FE.
    EXPECT_EQ(pk_packet(p).substr(0, 21),
              std::string("\x07\0\0\0\x1D\0\0\0\x41\0\x12\x34\x56\xFF\xFF\xFF\xFE\0\0\0\x01", 21));
    // pl counts what follows the code: 8 header bytes in the short form, 13 in the extended short
    // and 28 in the long, each plus the 3 raster bytes.
    EXPECT_EQ(pk_packet_length(0x58, 3), 11);
    EXPECT_EQ(pk_packet_length(0x5C, 3), 16);
    EXPECT_EQ(pk_packet_length(0x5F, 3), 31);
}

TEST(PkFile, SpecialsNoOpsAndPostamble)
{
    // The special's opcode grows with its length: below 256 takes F0 and one length byte, 256
    // takes F1 and two, and 65536 takes F2 and three.
    EXPECT_EQ(pk_special("ab"), std::string("\xF0\x02" "ab"));
    EXPECT_EQ(pk_special(std::string(256, 'x')).substr(0, 3), std::string("\xF1\x01\x00", 3));
    EXPECT_EQ(pk_special(std::string(65536, 'x')).substr(0, 4), std::string("\xF2\x01\x00\x00", 4));
    EXPECT_EQ(pk_numspecial(-2), std::string("\xF4\xFF\xFF\xFF\xFE"));
    // The postamble and no-ops bring the file to a multiple of 4: after 0 bytes F5 and three F6,
    // after 3 bytes F5 alone, after 6 bytes F5 and one F6.
    EXPECT_EQ(pk_postamble(0), std::string("\xF5\xF6\xF6\xF6"));
    EXPECT_EQ(pk_postamble(3), std::string("\xF5"));
    EXPECT_EQ(pk_postamble(6), std::string("\xF5\xF6"));

    // No-ops, specials of two lengths, a numeric special and a hand-made special with a four-byte
    // length surround one character; the decoder must skip the no-ops and keep all three string
    // specials, in order.
    std::string f = pk_preamble("comment", 10 << 20, -7, 0x41000, 0x42000) + "\xF6" +
                    pk_special("one") + pk_character(glyph(71, 1, 1, {"*"})) + "\xF6\xF6" +
                    pk_numspecial(123) + pk_special(std::string(300, 'y')) +
                    std::string("\xF3\0\0\0\x02" "zz", 7);
    f += pk_postamble(f.size());
    EXPECT_EQ(f.size() % 4, 0u);
    pk_decoded_font d = pk_decode(f);
    EXPECT_EQ(d.comment, "comment");
    EXPECT_EQ(d.design_size, 10 << 20);
    EXPECT_EQ(d.checksum, -7);
    EXPECT_EQ(d.hppp, 0x41000);
    EXPECT_EQ(d.vppp, 0x42000);
    EXPECT_EQ(d.specials, (std::vector<std::string>{"one", std::string(300, 'y'), "zz"}));
    EXPECT_EQ(d.numspecials, std::vector<std::int32_t>{123});
    ASSERT_EQ(d.chars.size(), 1u);
    // The postamble byte lies within the file's last 4 bytes, and what follows it is exactly the
    // F6 padding.
    EXPECT_EQ(d.trailer, std::string(f.size() - f.find('\xF5', f.size() - 4) - 1, '\xF6'));
}

TEST(PkDecode, RefusesMalformedFiles)
{
    std::string pre = pk_preamble("", 10 << 20, 0, 0x40000, 0x40000);
    // Flag dyn_f * 16 + 8 is turn_on in the short form, and pl is right for the raster given, so
    // each case built here fails only in its raster; extra_bytes adds zero bytes that the raster
    // leaves unread.
    auto packed = [](int dyn_f, int w, int h, std::vector<int> nybbles, int extra_bytes = 0) {
        pk_raw_packet p;
        p.flag = dyn_f * 16 + 8;
        p.code = 1;
        p.w = w;
        p.h = h;
        p.raster = pk_nybbles(nybbles) + std::string(static_cast<std::size_t>(extra_bytes), '\0');
        p.pl = pk_packet_length(p.flag, p.raster.size());
        return pk_packet(p);
    };
    struct Case { const char* what; std::string bytes; };
    // Each case breaks one rule. packed(13, 4, 2, {4}) gives 8 pixels only one run of 4 before the
    // packet ends, and {4, 9} leaves a nonzero nybble after a full row. {14, 2, 1, 1} repeats row
    // 0 twice in a raster 2 high, and 0xE0 at 3 by 3 with pl 9 holds one bit-map byte where two
    // are needed.
    const Case cases[] = {
        {"not pre", "\xF6" + pre.substr(1) + "\xF5"},
        {"wrong identification", pre.substr(0, 1) + "\x53" + pre.substr(2) + "\xF5"},
        {"undefined command", pre + "\xF8\xF5"},
        {"pre again", pre + pre + "\xF5"},
        {"no postamble", pre + pk_special("x")},
        {"file ends in the preamble", pre.substr(0, 10)},
        {"file ends in a special", pre + "\xF0\x05" "ab"},
        {"negative xxx4 length", pre + "\xF3\xFF\xFF\xFF\xFF\xF5"},
        {"packet beyond the file", pre + pk_character(glyph(71, 1, 1, {"*"})).substr(0, 11)},
        {"packet length below the header", pre + pk_packet({0, 3, 1, 0, 0, 0, 0, 0, 0, 0, ""}) + "\xF5"},
        {"raster runs past the packet", pre + packed(13, 4, 2, {4}) + "\xF5"},
        {"raster ends before the packet", pre + packed(13, 4, 1, {4}, 1) + "\xF5"},
        {"last nybble not 0", pre + packed(13, 4, 1, {4, 9}) + "\xF5"},
        {"run beyond the raster", pre + packed(13, 4, 1, {5}) + "\xF5"},
        {"repeat count inside a repeat count", pre + packed(13, 2, 3, {14, 15, 1, 1, 2, 2}) + "\xF5"},
        {"two repeat counts in a row", pre + packed(13, 2, 3, {1, 15, 15, 1, 1, 1}) + "\xF5"},
        {"repeat beyond the height", pre + packed(13, 2, 2, {14, 2, 1, 1}) + "\xF5"},
        {"bit map too short", pre + pk_packet({0xE0, 9, 1, 0, 0, 0, 3, 3, 0, 0, "\xAA"}) + "\xF5"},
        {"bit map padding not 0", pre + pk_packet({0xE0, 10, 1, 0, 0, 0, 3, 3, 0, 0, "\xAA\xC0"}) + "\xF5"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(pk_decode(c.bytes), std::runtime_error) << c.what;
    // The same shapes well formed are read.
    EXPECT_NO_THROW(pk_decode(pre + packed(13, 2, 3, {14, 2, 1, 1}) + "\xF5"));
    EXPECT_NO_THROW(pk_decode(pre + packed(13, 2, 3, {1, 15, 1, 1, 1}) + "\xF5"));
    EXPECT_NO_THROW(pk_decode(pre + pk_packet({0xE0, 10, 1, 0, 0, 0, 3, 3, 0, 0, "\xAA\x80"}) + "\xF5"));
}

TEST(TfmFile, LayoutOfTheWords)
{
    // Codes 65 to 68 with 66 absent; 65 and 67 share the width 0x80000, so there are three widths:
    // slot 0, 0x80000 and -0x10000.
    std::string t = tfm_file(0x01020304, 10 << 20, {{65, 0x80000}, {67, 0x80000}, {68, -0x10000}});
    // lf = 6 + lh 2 + 4 char_info + 3 widths + 3 (height, depth, italic 0).
    EXPECT_EQ(t.size(), 18u * 4);
    // As 16-bit halves: lf 18, lh 2, bc 65 (0x41), ec 68 (0x44), nw 3, nh 1.
    EXPECT_EQ(t.substr(0, 12), std::string("\0\x12\0\x02\0\x41\0\x44\0\x03\0\x01", 12));
    // The header follows the six size words at byte 24: the checksum, then 10 << 20 as 00 A0 00
    // 00.
    EXPECT_EQ(t.substr(24, 8), std::string("\x01\x02\x03\x04\0\xA0\0\0", 8));
    // char_info starts at byte 32 with the width index in each word's first byte: 65 uses slot 1,
    // absent 66 slot 0, 67 slot 1 and 68 slot 2.
    EXPECT_EQ(t.substr(32, 16), std::string("\x01\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0", 16));
    EXPECT_EQ(t.substr(48, 12), std::string("\0\0\0\0\0\x08\0\0\xFF\xFF\0\0", 12));

    tfm_raw_file raw;
    raw.lh = 1;
    raw.header = {5};
    // An lf left at -1 counts the words actually given, here 6 size words and 1 header word,
    // making 7, and not the sizes that nw, nh and the others declare.
    EXPECT_EQ(tfm_words(raw).substr(0, 4), std::string("\0\x07\0\x01", 4));
}

// pktype reads every form and encoding the builder writes, and sees the same
// characters: header fields, run counts and bit maps.
TEST(PkBuilderWithPktype, PktypeAgrees)
{
    if (tex_tool("pktype").empty())
        GTEST_SKIP() << "pktype is not installed";
    std::vector<pk_glyph> glyphs;
    std::vector<pk_encoding> encodings;
    std::vector<pk_packet_form> forms;
    std::string f = pk_preamble("built", 10 << 20, 42, 0x45000, 0x45000);
    int i = 0;
    // Each sample goes in three encodings, the third a fixed dyn_f without repeat counts that
    // changes from glyph to glyph, while the form rotates through long, smallest and extended
    // short.
    for (pk_glyph g : sample_glyphs())
        for (pk_encoding e : {pk_encoding{14, true}, pk_encoding{-1, true}, pk_encoding{i % 14, false}}) {
            pk_packet_form form = i % 3 == 0   ? pk_packet_form::long_form
                                  : i % 3 == 1 ? pk_packet_form::smallest
                                               : pk_packet_form::extended_short;
            ++i;
            // Code 70000 fits only the long form; the extended short form would throw.
            if (g.code > 255)
                form = pk_packet_form::long_form;
            f += pk_character(g, form, e);
            glyphs.push_back(g);
            encodings.push_back(e);
            // Specials between the characters check that pktype and the listing parser step over
            // them.
            if (i % 5 == 0)
                f += pk_special("s" + std::to_string(i)) + pk_numspecial(i);
        }
    f += pk_postamble(f.size());
    temp_dir dir;
    write_file(dir / "built.pk", f);
    run_result r = run_tex_tool("pktype", {"built.pk"}, dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;

    std::vector<pktype_char> chars = pktype_listing(r.output);
    ASSERT_EQ(chars.size(), glyphs.size());
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const pk_glyph& g = glyphs[k];
        const pktype_char& c = chars[k];
        std::string where = "character " + std::to_string(k) + " code " + std::to_string(g.code);
        EXPECT_EQ(c.code, g.code) << where;
        EXPECT_EQ(c.tfm, g.tfm) << where;
        EXPECT_EQ(c.dx, g.dx) << where;
        EXPECT_EQ(c.dy, g.dy) << where;
        EXPECT_EQ(c.w, g.w) << where;
        EXPECT_EQ(c.h, g.h) << where;
        EXPECT_EQ(c.hoff, g.hoff) << where;
        EXPECT_EQ(c.voff, g.voff) << where;
        // Encoding again gives the dyn_f that the builder chose where the encoding asked for the
        // best one.
        pk_raster raster = pk_encode_raster(g, encodings[k]);
        EXPECT_EQ(c.dyn_f, raster.dyn_f) << where;
        EXPECT_EQ(c.raster, pktype_raster(g, raster.dyn_f, encodings[k].repeat_counts)) << where;
    }
}

// The fonts that METAFONT and gftopk make: the reference reader sees in them what
// pktype sees. gftopk places repeat counts as the builder does, so the run counts
// the builder derives from the decoded pixels are those in the file.
TEST(PkDecodeWithPktype, ReadsRealFontsAsPktypeDoes)
{
    std::string fonts = test_fonts_dir();
    if (fonts.empty() || tex_tool("pktype").empty())
        GTEST_SKIP() << "no test fonts or no pktype";
    for (const char* name : {"cmr10.300pk", "cmbx12.600pk", "cmex10.300pk", "cmr10.6000pk"}) {
        pk_decoded_font font = pk_decode(read_file(fonts + "/" + name));
        run_result r = run_tex_tool("pktype", {fonts + "/" + name}, fonts);
        ASSERT_EQ(r.exit_code, 0) << name;
        std::vector<pktype_char> listed = pktype_listing(r.output);
        ASSERT_EQ(font.chars.size(), listed.size()) << name;
        // A floor on the count, so that a listing misread into few characters cannot pass.
        ASSERT_GT(listed.size(), 100u) << name;
        for (std::size_t k = 0; k < listed.size(); ++k) {
            const pk_decoded_char& c = font.chars[k];
            std::string where = std::string(name) + " code " + std::to_string(c.code);
            EXPECT_EQ(c.code, listed[k].code) << where;
            EXPECT_EQ(c.tfm, listed[k].tfm) << where;
            EXPECT_EQ(c.dx, listed[k].dx) << where;
            EXPECT_EQ(c.w, listed[k].w) << where;
            EXPECT_EQ(c.h, listed[k].h) << where;
            EXPECT_EQ(c.hoff, listed[k].hoff) << where;
            EXPECT_EQ(c.voff, listed[k].voff) << where;
            EXPECT_EQ(c.flag / 16, listed[k].dyn_f) << where;
            // The glyph is rebuilt from the decoded pixels alone, and its run counts are derived
            // again with repeat counts on.
            pk_glyph g;
            g.w = c.w;
            g.h = c.h;
            g.rows = c.rows;
            EXPECT_EQ(pktype_raster(g, c.flag / 16, true), listed[k].raster) << where;
        }
    }
}

TEST(TfmFileWithTftopl, TftoplAccepts)
{
    if (tex_tool("tftopl").empty())
        GTEST_SKIP() << "tftopl is not installed";
    temp_dir dir;
    write_file(dir / "built.tfm",
               tfm_file(0x12345678, 10 << 20, {{48, 0x55555}, {65, 0x80000}, {66, 0x80000},
                                               {200, -0x10000}, {255, 0}}));
    run_result r = run_tex_tool("tftopl", {"built.tfm"}, dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output,
              "(DESIGNSIZE R 10.0)\n"
              "(COMMENT DESIGNSIZE IS IN POINTS)\n"
              "(COMMENT OTHER SIZES ARE MULTIPLES OF DESIGNSIZE)\n"
              "(CHECKSUM O 2215053170)\n"
              "(CHARACTER C 0\n"
              "   (CHARWD R 0.333333)\n"
              "   )\n"
              "(CHARACTER C A\n"
              "   (CHARWD R 0.5)\n"
              "   )\n"
              "(CHARACTER C B\n"
              "   (CHARWD R 0.5)\n"
              "   )\n"
              "(CHARACTER O 310\n"
              "   (CHARWD R -0.0625)\n"
              "   )\n"
              "(CHARACTER O 377\n"
              "   (CHARWD R 0.0)\n"
              "   )\n");

    // An empty width map must still give a file that tftopl reads without complaint.
    write_file(dir / "empty.tfm", tfm_file(0, 10 << 20, {}));
    r = run_tex_tool("tftopl", {"empty.tfm"}, dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.errors, "");
}
