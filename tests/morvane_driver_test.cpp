// Morvane's run as a whole: the terminal lines, the preamble and its scale, the
// specials from the TFM header, the reconciliation with the TFM file, the
// magnification prompt, and the files a run must leave alone.
#include <sys/stat.h>
#include <unistd.h>

#include "morvane_fixture.h"

using namespace morvane_test;

namespace {

const pk_glyph a = glyph(65, {"* *", " * ", "* *"});
const pk_glyph b = glyph(66, {"**", "**", "  "}, 1, 2, 0x60000);

// The defaults give the reference font: magnification 1500, the shared checksum and a 10 pt design
// size; the tests change one field at a time, for example magnification 0 to force the prompt.
std::string font_pxl(std::int32_t magnification = mag_300, std::int32_t cs = checksum,
                     std::int32_t ds = design_size_10pt)
{
    return word_bytes(pxl_file_words({pxl_char_of(a), pxl_char_of(b)}, magnification, cs, ds));
}

// The TFM file has the same checksum and design size as the defaults of font_pxl and exactly the
// widths of A and B, so a default run reports no change.
std::string font_tfm() { return tfm_of(widths_of({a, b})); }

// Word count of the default PXL file, used for the "bytes read" line, which reports four bytes per
// word.
std::size_t font_words() { return pxl_file_words({a, b}).size(); }

// A TFM header of lh words: checksum, design size, then the coding scheme (a length
// byte and its text in words 2 to 11), the family (words 12 to 16) and the face byte
// (the last byte of word 17).
std::string tfm_with_header(int lh, const std::string& scheme, const std::string& family, int face,
                            int scheme_length = -1, int family_length = -1)
{
    // Sixty-four bytes cover header words 2 to 17: byte 0 is the scheme length, bytes 1 to 39 its
    // text, byte 40 the family length, 41 to 59 its text and byte 63 the face.
    std::string bytes(64, '\0');
    // A negative override writes the real length; a non-negative one writes a length the text does
    // not match, which the 40-byte scheme and 20-byte family cases need.
    bytes[0] = static_cast<char>(scheme_length < 0 ? scheme.size() : scheme_length);
    bytes.replace(1, scheme.size(), scheme);
    bytes[40] = static_cast<char>(family_length < 0 ? family.size() : family_length);
    bytes.replace(41, family.size(), family);
    bytes[63] = static_cast<char>(face);
    tfm_raw_file t;
    t.lh = lh;
    t.header = {checksum, design_size_10pt};
    // Packs four bytes per word, high byte first; for example, k = 2 takes bytes 0 to 3 (the
    // length 8, then 'T', 'e', 'X'). Words past 17 are zero, and an lh below 18 leaves the later
    // bytes out, which the lh 11 and lh 17 cases depend on.
    for (int k = 2; k < lh; ++k) {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w * 256 + (k <= 17 ? static_cast<unsigned char>(bytes[4 * (k - 2) + i]) : 0);
        t.header.push_back(static_cast<std::int32_t>(w));
    }
    t.bc = 65;
    t.ec = 66;
    // Each char_info word puts its width index in the top byte: A uses width 1 and B width 2,
    // which leaves entry 0 as the zero width.
    t.char_info = {1 << 24, 2 << 24};
    t.nw = 3;
    t.widths = {0, a.tfm, b.tfm};
    t.rest = {0, 0, 0};
    return tfm_words(t);
}

// Expected PK for A and B with the default checksum and design size; only the specials, hppp and
// magnification vary, and the magnification also changes each dx.
std::string pk_of_font(const std::string& specials = "", std::int32_t hppp = hppp_300,
                       std::int32_t magnification = mag_300)
{
    return expected_pk({a, b}, magnification, hppp, specials);
}

} // namespace

TEST(MorvaneDriver, ConvertsAFont)
{
    outcome o = run_morvane(font_pxl(), font_tfm());
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.pk, pk_of_font());
    EXPECT_EQ(o.lines, run_lines(font_words(), {}, {65, 66}, o.pk.size()));
    // The PK length must be a multiple of four, which the padding after the postamble provides.
    EXPECT_EQ(o.pk.size() % 4, 0u);
}

TEST(MorvaneDriver, Names)
{
    struct name_case {
        std::vector<std::string> args;
        std::string input;
        std::string pk_name;
        std::vector<std::string> lines_before;  // the start of the output
    };
    // A bare name finds font.pxl and writes font.pk beside it; an output ending in a slash is a
    // directory that gets the default name; an output that is only an extension replaces .pk; with
    // no arguments both names are asked for, and the empty second reply takes the offered default.
    const std::vector<name_case> cases = {
        {{"font"}, "", "font.pk", {banner}},
        {{"font.pxl", "out/"}, "", "out/font.pk", {banner}},
        {{"font.pxl", ".xyz"}, "", "font.xyz", {banner}},
        {{}, "font\n\n", "font.pk", {banner, "Input file [.pxl]: Output file [font.pk]: " + read_line(font_words())}},
    };
    for (const name_case& c : cases) {
        // Each case gets a fresh directory with an out subdirectory for the slash case.
        temp_dir dir;
        ::mkdir((dir / "out").c_str(), 0777);
        write_file(dir / "font.pxl", font_pxl());
        write_file(dir / "font.tfm", font_tfm());
        // TFMFONTS=. keeps the TFM search inside the test directory, as run_morvane_with does.
        run_result r = run_program("morvane", c.args, dir.path, c.input, {"TFMFONTS=.", "TEXMFCNF"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        std::vector<std::string> lines = split_lines(r.output);
        // Only the opening lines are compared, cut to the length of lines_before, because the rest
        // is the usual byte counts and progress.
        lines.resize(std::min(lines.size(), c.lines_before.size()));
        EXPECT_EQ(lines, c.lines_before);
        EXPECT_EQ(read_file(dir / c.pk_name), pk_of_font()) << c.pk_name;
    }
    // An empty reply to the input prompt ends the run with the usage line and still exits 0.
    outcome o = run_morvane(font_pxl(), font_tfm(), {}, "\n");
    EXPECT_EQ(o.run.exit_code, 0);
    EXPECT_EQ(o.run.output, banner + "\nInput file [.pxl]: Usage:  Morvane [<pxl [<pk>]]\n");
}

// hppp = Round(magnification x 65536 / 72.27 / 5), also where the product passes 2^31.
TEST(MorvaneDriver, ScaleFromTheMagnification)
{
    // Each pair is a magnification and its expected hppp; for example, 1500 x 65536 = 98304000,
    // and / 72.27 / 5 gives about 272046.49, which rounds to 272046. 32768 x 65536 is exactly
    // 2^31, so 32767 and 32768 lie on either side of that point.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
        {1500, 272046}, {30000, 5440930}, {32767, 5942765}, {32768, 5942946}, {120000, 21763719}};
    for (const auto& [magnification, hppp] : cases) {
        outcome o = run_morvane(font_pxl(magnification), font_tfm());
        ASSERT_EQ(o.run.exit_code, 0) << magnification << "\n" << o.run.output;
        EXPECT_EQ(o.pk, pk_of_font("", hppp, magnification)) << magnification;
    }
}

TEST(MorvaneDriver, SpecialsFromTheTfmHeader)
{
    const std::string scheme = "TeX text";
    const std::string family = "CMR";
    const std::string scheme_special = pk_special("codingscheme " + scheme);
    const std::string family_special = pk_special("identifier " + family);
    // The face special is a string followed by a numeric special holding the face byte shifted
    // left by 16, here 234 x 65536.
    const std::string face_special = pk_special("fontfacebyte") + pk_numspecial(234 << 16);
    struct special_case {
        const char* name;
        std::string tfm;
        std::string specials;
    };
    // lh decides which specials can appear: 12 reaches the last word of the scheme, 17 the family
    // and 18 the face byte. A declared length of 40 or 20 drops only that special, empty text
    // gives none, bytes outside ASCII are copied unchanged, and a face of 0 is still written once
    // lh allows it.
    const std::vector<special_case> cases = {
        {"lh 11: none", tfm_with_header(11, scheme, family, 234), ""},
        {"lh 12: the coding scheme", tfm_with_header(12, scheme, family, 234), scheme_special},
        {"lh 17: no face byte", tfm_with_header(17, scheme, family, 234), scheme_special + family_special},
        {"lh 18: all three", tfm_with_header(18, scheme, family, 234), scheme_special + family_special + face_special},
        {"lh 20", tfm_with_header(20, scheme, family, 234), scheme_special + family_special + face_special},
        {"empty coding scheme", tfm_with_header(18, "", family, 234), family_special + face_special},
        {"coding scheme of 40", tfm_with_header(18, scheme, family, 234, 40), family_special + face_special},
        {"coding scheme of 39", tfm_with_header(18, std::string(39, 'x'), family, 234),
         pk_special("codingscheme " + std::string(39, 'x')) + family_special + face_special},
        {"family of 20", tfm_with_header(18, scheme, family, 234, -1, 20), scheme_special + face_special},
        {"bytes taken as they are", tfm_with_header(18, std::string("a\x01\xE9", 3), "", 0),
         pk_special(std::string("codingscheme a\x01\xE9", 16)) + pk_special("fontfacebyte") + pk_numspecial(0)},
    };
    for (const special_case& c : cases) {
        outcome o = run_morvane(font_pxl(), c.tfm);
        ASSERT_EQ(o.run.exit_code, 0) << c.name << "\n" << o.run.output;
        EXPECT_EQ(o.pk, pk_of_font(c.specials)) << c.name;
    }
}

// The TFM file's checksum, design size and widths replace the PXL file's, with a
// message unless the PXL value was 0.
TEST(MorvaneDriver, ReconcilesWithTheTfmFile)
{
    const std::int32_t other_width = 0x70000;
    struct reconcile_case {
        const char* name;
        std::int32_t cs, ds, width_a;
        std::vector<std::string> middle;  // lines after the byte count, up to the progress
        std::vector<std::string> progress;
    };
    // Each case changes the PXL checksum, design size or A's width, yet the PK must equal the
    // default one, so the TFM values win. A zero PXL value is replaced without a message. The
    // width message appears inside A's progress bracket and splits it over two lines; 0x70000 is
    // 458752 and 0x80000 is 524288.
    const std::vector<reconcile_case> cases = {
        {"checksum", 5, design_size_10pt, a.tfm, {"Checksum changed from 5 to 305419896"}, {"[65] [66]  "}},
        {"checksum 0", 0, design_size_10pt, a.tfm, {}, {"[65] [66]  "}},
        {"design size", checksum, 11 << 20, a.tfm, {"Design size changed from 11534336 to 10485760"}, {"[65] [66]  "}},
        {"design size 0", checksum, 0, a.tfm, {}, {"[65] [66]  "}},
        {"both, negative checksum", -7, 1, a.tfm,
         {"Checksum changed from -7 to 305419896", "Design size changed from 1 to 10485760"}, {"[65] [66]  "}},
        {"width", checksum, design_size_10pt, other_width,
         {}, {"[65Width for char 65 changed from 458752 to 524288", "] [66]  "}},
        {"width 0", checksum, design_size_10pt, 0, {}, {"[65] [66]  "}},
    };
    for (const reconcile_case& c : cases) {
        pxl_char ca = pxl_char_of(a);
        // Only A's width changes; B keeps its own.
        ca.entry.tfm_width = c.width_a;
        const std::string pxl = word_bytes(pxl_file_words({ca, pxl_char_of(b)}, mag_300, c.cs, c.ds));
        outcome o = run_morvane(pxl, font_tfm());
        ASSERT_EQ(o.run.exit_code, 0) << c.name << "\n" << o.run.output;
        EXPECT_EQ(o.pk, pk_of_font()) << c.name;
        // The expected terminal is built by hand because the width message breaks up the progress
        // text that run_lines would produce.
        std::vector<std::string> lines{banner, read_line(font_words())};
        lines.insert(lines.end(), c.middle.begin(), c.middle.end());
        lines.insert(lines.end(), c.progress.begin(), c.progress.end());
        lines.push_back(written_line(o.pk.size()));
        EXPECT_EQ(o.lines, lines) << c.name;
    }
}

// A PXL file without a magnification asks for one, once.
TEST(MorvaneDriver, MagnificationPrompt)
{
    const std::string prompt = "Enter PXL magnification:";
    struct prompt_case {
        const char* input;
        std::int32_t magnification;   // 0: the reply is refused
    };
    // Accepted: blank lines before the number are skipped, text after a space is ignored, a
    // leading plus is allowed, and end of input may follow the digits. Refused: letters, trailing
    // letters, a sign apart from its digits, exponent form, an eleven-digit value, and no number
    // before end of input.
    const std::vector<prompt_case> cases = {
        {"1500\n", 1500},
        {"\n\n  \t\n 1500 and the rest of the line\nmore\n", 1500},
        {"+1500", 1500},
        {"120000\n", 120000},
        {"abc\n", 0},
        {"15x\n", 0},
        {"- 5\n", 0},
        {"1e3\n", 0},
        {"99999999999\n", 0},
        {"", 0},
        {"\n\n   \n", 0},
    };
    for (const prompt_case& c : cases) {
        outcome o = run_morvane(font_pxl(0), font_tfm(), {"font.pxl"}, c.input);
        std::vector<std::string> start{banner, read_line(font_words()), prompt};
        // A refused reply exits 106 after the message, and the PK read back is empty.
        if (c.magnification == 0) {
            EXPECT_EQ(o.run.exit_code, 106) << c.input;
            start.push_back("Invalid numeric format");
            EXPECT_EQ(o.lines, start) << c.input;
            EXPECT_EQ(o.pk, "") << c.input;
            continue;
        }
        ASSERT_EQ(o.run.exit_code, 0) << c.input << "\n" << o.run.output;
        // The expected scale applies the hppp formula in double arithmetic, so 120000 checks a
        // product far beyond 2^31.
        EXPECT_EQ(o.pk, pk_of_font("", static_cast<std::int32_t>(std::llround(c.magnification * 65536.0 / 72.27 / 5)),
                                   c.magnification))
            << c.input;
        // The prompt is the one middle line, between the byte count and the progress.
        EXPECT_EQ(o.lines, run_lines(font_words(), {prompt}, {65, 66}, o.pk.size())) << c.input;
    }
}

TEST(MorvaneDriver, DirectoryShapes)
{
    // Zero words after the trailer are not counted; a directory of 256 entries;
    // absent characters; a font without characters.
    std::vector<std::int32_t> padded = pxl_file_words({a, b});
    const std::size_t words = padded.size();
    // Seven zero words after the trailer are in the file but not in the count, so the read line
    // still reports the original number of words.
    padded.insert(padded.end(), 7, 0);
    outcome o = run_morvane(word_bytes(padded), font_tfm());
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.pk, pk_of_font());
    EXPECT_EQ(o.lines, run_lines(words, {}, {65, 66}, o.pk.size()));

    // Padding the directory to 256 entries must leave the PK unchanged.
    const std::vector<std::int32_t> full = pxl_file_words({pxl_char_of(a), pxl_char_of(b)}, mag_300, checksum,
                                                          design_size_10pt, 256);
    o = run_morvane(word_bytes(full), font_tfm());
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.pk, pk_of_font());

    // A font with no characters but a 128-entry directory gives only the preamble, the postamble
    // and padding, even though the TFM file still lists widths for A and B.
    const std::vector<std::int32_t> empty = pxl_file_words(std::vector<pxl_char>{}, mag_300, checksum,
                                                           design_size_10pt, 128);
    o = run_morvane(word_bytes(empty), font_tfm());
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    const std::string pre = preamble();
    EXPECT_EQ(o.pk, pre + ending(pre.size()));
    EXPECT_EQ(o.lines, run_lines(empty.size(), {}, {}, o.pk.size()));
}

TEST(MorvaneDriver, ProgressLineOfNineCharacters)
{
    std::vector<pk_glyph> glyphs;
    std::vector<int> codes;
    // Codes 48 to 56 make nine characters, each two pixels wide and two rows high.
    for (int c = 48; c < 57; ++c) {
        glyphs.push_back(glyph(c, {"*", " *"}));
        codes.push_back(c);
    }
    const std::vector<std::int32_t> words = pxl_file_words(glyphs);
    outcome o = run_morvane(word_bytes(words), tfm_of(widths_of(glyphs)));
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    EXPECT_EQ(o.pk, expected_pk(glyphs));
    EXPECT_EQ(o.lines, run_lines(words.size(), {}, codes, o.pk.size()));
    // The first progress line holds eight codes, so the ninth must come on a later line.
    EXPECT_EQ(o.lines[2], "[48] [49] [50] [51] [52] [53] [54] [55]  ");
}

// A run that cannot start leaves an existing PK file as it was; an output that is
// one of the inputs is refused.
TEST(MorvaneDriver, FilesARunMustNotLose)
{
    const std::string old_pk = "an older PK file";
    struct keep_case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::vector<std::string> lines;
        int exit_code;
    };
    // Every failure case first writes an old font.pk. Missing inputs exit 4 with a "not found"
    // line. Bad PXL contents exit 3 with " PXL file is bad", among them an identification word of
    // 1002, a file of three bytes (less than one word) and a PK text passed as the input.
    const std::vector<keep_case> cases = {
        {"no PXL file", {{"font.tfm", font_tfm()}, {"font.pk", old_pk}}, {"font.pxl"},
         {banner, "! File font.pxl not found"}, 4},
        {"no TFM file", {{"font.pxl", font_pxl()}, {"font.pk", old_pk}}, {"font.pxl"},
         {banner, "! File font.tfm not found"}, 4},
        {"empty PXL file", {{"font.pxl", ""}, {"font.tfm", font_tfm()}, {"font.pk", old_pk}}, {"font.pxl"},
         {banner, " PXL file is bad"}, 3},
        {"a PK file named as the PXL file", {{"font.pxl", font_pxl()}, {"font.tfm", font_tfm()}, {"font.pk", old_pk}},
         {"font.pk"}, {banner, " PXL file is bad"}, 3},
        {"wrong identification", {{"font.pxl", word_bytes({1002, 0, 0, 0, 0, 1001})}, {"font.tfm", font_tfm()}, {"font.pk", old_pk}},
         {"font.pxl"}, {banner, " PXL file is bad"}, 3},
        {"three bytes", {{"font.pxl", std::string("\0\0\x03", 3)}, {"font.tfm", font_tfm()}, {"font.pk", old_pk}},
         {"font.pxl"}, {banner, " PXL file is bad"}, 3},
    };
    for (const keep_case& c : cases) {
        temp_dir dir;
        for (const auto& [name, bytes] : c.files)
            write_file(dir / name, bytes);
        run_result r = run_program("morvane", c.args, dir.path, "", {"TFMFONTS=.", "TEXMFCNF"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(split_lines(r.output), c.lines) << c.name;
        // Every file written before the run, the old PK included, must keep its exact bytes.
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(read_file(dir / name), bytes) << c.name << ": " << name;
    }

    struct same_case {
        const char* name;
        std::vector<std::string> args;
        const char* link;   // a second name for the PXL file, or nullptr
        std::string refused;
    };
    // The output may not be either input, whether by its own name or through a symbolic link; each
    // refusal exits 4, and both inputs must keep their bytes.
    const std::vector<same_case> same = {
        {"output named as the PXL file", {"font.pxl", "font.pxl"}, nullptr, "font.pxl"},
        {"output named as the TFM file", {"font.pxl", "font.tfm"}, nullptr, "font.tfm"},
        {"output a symbolic link to the PXL file", {"font.pxl", "link.pk"}, "link.pk", "link.pk"},
    };
    for (const same_case& c : same) {
        temp_dir dir;
        write_file(dir / "font.pxl", font_pxl());
        write_file(dir / "font.tfm", font_tfm());
        if (c.link) {
            // The link target is relative, so it resolves to the PXL file in the same directory.
            ASSERT_EQ(::symlink("font.pxl", (dir / c.link).c_str()), 0);
        }
        run_result r = run_program("morvane", c.args, dir.path, "", {"TFMFONTS=.", "TEXMFCNF"});
        EXPECT_EQ(r.exit_code, 4) << c.name;
        EXPECT_EQ(split_lines(r.output), (std::vector<std::string>{banner, "! Unable to open output file " + c.refused}))
            << c.name;
        EXPECT_EQ(read_file(dir / "font.pxl"), font_pxl()) << c.name;
        EXPECT_EQ(read_file(dir / "font.tfm"), font_tfm()) << c.name;
    }
}
