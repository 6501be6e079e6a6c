// Kestrine on real fonts made with METAFONT and gftopk: PK -> Lumbrel -> CHR ->
// Kestrine -> PK gives the same font, and pktype reads it. gftopk packs by nearly the
// same rules, so its packets are an oracle: Kestrine's are equal byte for byte but in
// two known cases, a character whose first row is repeated and begins black (gftopk
// puts the repeat count in front of the first run count) and a bit map that begins
// black (gftopk sets the flag's black-first bit, which a bit map does not use).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kestrine_fixture.h"
#include "tex_tools.h"

namespace {

std::uint32_t be(const std::string& s, std::size_t at, int bytes)
{
    if (at + static_cast<std::size_t>(bytes) > s.size())
        throw std::runtime_error("PK file ends early");
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    return v;
}

// The commands of a PK file, each as its bytes: the preamble, specials, character
// packets, the postamble and the no-ops after it.
std::vector<std::string> pk_commands(const std::string& pk)
{
    std::vector<std::string> commands;
    std::size_t at = 0;
    while (at < pk.size()) {
        const int op = static_cast<unsigned char>(pk[at]);
        std::size_t length;
        if (op < 240) {
            const int form = op % 8;
            length = form <= 3   ? 3 + static_cast<std::size_t>((op % 4) * 256 + be(pk, at + 1, 1))
                     : form <= 6 ? 4 + static_cast<std::size_t>((op % 4) * 65536 + be(pk, at + 1, 2))
                                 : 9 + static_cast<std::size_t>(be(pk, at + 1, 4));
        } else if (op <= 243) {
            const int k = op - 239;
            length = 1 + static_cast<std::size_t>(k) + be(pk, at + 1, k);
        } else if (op == 244) {
            length = 5;
        } else if (op == 247) {
            length = 3 + be(pk, at + 2, 1) + 16;
        } else {
            length = 1;
        }
        if (at + length > pk.size())
            throw std::runtime_error("PK command runs past the end of the file");
        commands.push_back(pk.substr(at, length));
        at += length;
    }
    return commands;
}

// One character packet, decoded alone.
pk_decoded_char decode_packet(const std::string& packet)
{
    pk_decoded_font f = pk_decode(pk_preamble("", 0, 0, 0, 0) + packet + "\xF5");
    if (f.chars.size() != 1)
        throw std::runtime_error("not a character packet");
    return f.chars[0];
}

// The black pixels of a character, cut to their bounding box, with the upper-left
// corner of the box: equal for equal pixels whatever white margins a raster has.
struct trimmed {
    std::vector<std::string> rows;
    std::int64_t left = 0, top = 0;
    bool operator==(const trimmed&) const = default;
};

trimmed trim(const pk_decoded_char& c)
{
    trimmed t;
    std::size_t first = c.rows.size(), last = 0, low = std::string::npos, high = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        std::size_t a = c.rows[r].find('*');
        if (a == std::string::npos)
            continue;
        first = std::min(first, r);
        last = r;
        low = std::min(low, a);
        high = std::max(high, c.rows[r].rfind('*'));
    }
    if (first == c.rows.size())
        return t;
    for (std::size_t r = first; r <= last; ++r)
        t.rows.push_back(c.rows[r].substr(low, high - low + 1));
    t.left = static_cast<std::int64_t>(low) - c.hoff;
    t.top = c.voff + 1 - static_cast<std::int64_t>(first);
    return t;
}

// Two packets of the same character that differ: the same font all the same, and
// one of the two known cases. Empty when that holds, else what is wrong.
std::string compare_packets(const std::string& original, const std::string& made)
{
    pk_decoded_char a = decode_packet(original);
    pk_decoded_char b = decode_packet(made);
    if (a.code != b.code || a.tfm != b.tfm || a.dx != b.dx || a.dy != b.dy)
        return "the header values differ";
    if (trim(a) != trim(b))
        return "the pixels differ";
    const bool black_first = !a.rows.empty() && !a.rows[0].empty() && a.rows[0][0] == '*';
    const int flag = static_cast<unsigned char>(original[0]);
    if (flag / 16 == 14 && flag % 16 >= 8 && black_first &&
        made == std::string(1, static_cast<char>(flag - 8)) + original.substr(1))
        return "";  // a bit map beginning black
    if (original.size() == made.size() && original[0] == made[0] && black_first && a.rows.size() > 1 &&
        a.rows[0] == a.rows[1] && a.w == b.w && a.h == b.h && a.hoff == b.hoff && a.voff == b.voff)
        return "";  // the first row repeated, beginning black
    return "the packets differ otherwise";
}

void check_round_trip(const std::string& font)
{
    const std::string dir = test_fonts_dir();
    const std::string tfm_name = font.substr(0, font.find('.')) + ".tfm";
    const std::string pk = read_file(dir + "/" + font);
    temp_dir work;
    write_file(work / font, pk);
    write_file(work / tfm_name, read_file(dir + "/" + tfm_name));
    const std::vector<std::string> env = {"TFMFONTS=.", "TEXMFCNF"};

    // cmr10.300pk becomes cmr10.chr, which is compiled with cmr10.tfm.
    const std::string name = font.substr(0, font.find('.'));
    run_result lumbrel = run_program("lumbrel", {font}, work.path, "", env);
    ASSERT_EQ(lumbrel.exit_code, 0) << lumbrel.output;
    run_result kestrine = run_program("kestrine", {name, "out.pk"}, work.path, "", env);
    ASSERT_EQ(kestrine.exit_code, 0) << kestrine.output;
    EXPECT_EQ(kestrine.errors, "");
    for (const char* word : {"Bad", "Sorry", "!", "(line ", "can't"})
        EXPECT_EQ(kestrine.output.find(word), std::string::npos) << word << "\n" << kestrine.output;

    const std::string made = read_file(work / "out.pk");
    std::vector<std::string> original_commands = pk_commands(pk);
    std::vector<std::string> made_commands = pk_commands(made);
    ASSERT_EQ(made_commands.size(), original_commands.size());
    for (std::size_t k = 0; k < made_commands.size(); ++k) {
        if (made_commands[k] == original_commands[k])
            continue;
        ASSERT_LT(static_cast<unsigned char>(original_commands[k][0]), 240) << "command " << k;
        EXPECT_EQ(compare_packets(original_commands[k], made_commands[k]), "") << "command " << k;
    }

    if (!tex_tool("pktype").empty()) {
        run_result pktype = run_tex_tool("pktype", {"out.pk"}, work.path);
        EXPECT_EQ(pktype.exit_code, 0) << pktype.output.substr(0, 2000);
        EXPECT_NE(pktype.output.find("\n" + std::to_string(made.size()) + " bytes read from packed file."),
                  std::string::npos);
    }
}

} // namespace

class KestrineFonts : public testing::TestWithParam<const char*> {};

TEST_P(KestrineFonts, ComeBackThroughLumbrelAsGftopkPacksThem)
{
    const std::string font = GetParam();
    if (test_fonts_dir().empty() || !file_exists(test_fonts_dir() + "/" + font))
        GTEST_SKIP() << "no test fonts (the TeX tools are not installed)";
    check_round_trip(font);
}

INSTANTIATE_TEST_SUITE_P(RealFonts, KestrineFonts,
                         testing::Values("cmr10.300pk", "cmr10.600pk", "cmbx12.300pk",
                                         "cmbx12.600pk", "cmex10.300pk", "cmex10.600pk",
                                         "cmr10.6000pk", "cmr10.24000pk"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return test_name_of(info.param);
                         });
