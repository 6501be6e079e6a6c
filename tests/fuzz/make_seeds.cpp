// Makes the seed corpora of the fuzz targets:
//
//   make_fuzz_seeds OUTDIR [FONTDIR]
//
// writes OUTDIR/pk (PK files: for both PK targets), OUTDIR/tfm, OUTDIR/pxl and
// OUTDIR/chr (for Kestrine's CHR target, to come):
//
//   - fonts built with the tests' PK and TFM builders: every packet form, both raster
//     encodings, repeat counts, wide and tall characters, specials, fonts longer than
//     Lumbrel's window, and the malformed packets and TFM files the tests check the
//     messages of;
//   - the committed sample font halvern10;
//   - the real 300 dpi test fonts of FONTDIR (tests/fonts/make_fonts.sh), when given;
//   - the PXL files that Tessaro writes of every PK seed it converts, run in this
//     process as the fuzz targets run the programs, and a few of them changed to ask
//     for the magnification or to carry trailing zero words;
//   - the CHR files that Lumbrel writes of every PK seed, with the font's own TFM
//     file where there is one and the small font's otherwise;
//   - the hand-written CHR files of tests/fuzz/chr_seeds (every property, both row
//     forms, every raster command, errors of every kind, coordinates at their
//     limits), and CHR files made here of very long lines, deep nesting and rasters
//     that fill the store.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_fonts.h"
#include "fuzz_session.h"
#include "pk_builder.h"
#include "lumbrel/driver.h"
#include "tessaro/driver.h"

namespace fs = std::filesystem;
using namespace fuzz_fonts;

namespace {

std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_seed(const fs::path& dir, const std::string& name, const std::string& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + (dir / name).string());
}

pk_glyph picture(std::int32_t code, std::vector<std::string> rows, std::int32_t hoff = 0,
                 std::int32_t voff = 0)
{
    pk_glyph g;
    g.code = code;
    g.tfm = 1 << 19;
    g.dx = 21 * pixel;
    g.hoff = hoff;
    g.voff = voff;
    set_rows(g, std::move(rows));
    return g;
}

std::string with_preamble(const std::string& body, std::int32_t vppp = hppp)
{
    std::string s = pk_preamble("seed", design_size, checksum, hppp, vppp) + body;
    return s + pk_postamble(s.size());
}

// A raw packet of code 65, 3 x 2 pixels, with the raster and flag given.
std::string raw_packet(int flag, const std::string& raster, std::int64_t pl_change = 0)
{
    pk_raw_packet p;
    p.flag = flag;
    p.code = 65;
    p.tfm = 3 << 18;
    p.dx = (flag & 7) == 7 ? 31 * pixel : 31;
    p.w = 3;
    p.h = 2;
    p.voff = 1;
    p.raster = raster;
    p.pl = pk_packet_length(flag, raster.size()) + pl_change;
    return pk_packet(p);
}

std::map<std::string, std::string> built_pk_seeds()
{
    std::map<std::string, std::string> seeds;
    const std::vector<pk_glyph> small = small_font_glyphs();
    seeds["small.pk"] = small_font_pk();

    // Pictures with runs across rows, repeated rows, wide and tall rasters.
    std::vector<pk_glyph> shapes = {
        picture(1, {"  ****  ", " *    * ", "*      *", "*      *", "*      *", " *    * ", "  ****  "}, 0, 6),
        picture(2, {std::string(100, '*'), std::string(40, ' ') + "**", std::string(100, '*')}, 0, 2),
        picture(3, {std::string(300, '*'), "*" + std::string(298, ' ') + "*", std::string(150, ' ') + "*"}, 5, 2),
        picture(4, std::vector<std::string>(40, "**    **"), -2, 39),
        picture(5, {"", "", "   *", "", "", "", "*"}, 0, 3),
        picture(6, {"        ", "        "}, 0, 1),
        picture(65, {"* *", " * "}, 0, 1),
    };
    seeds["shapes-best.pk"] = pk_font("shapes", design_size, checksum, hppp, hppp, shapes, {-1, true});
    seeds["shapes-bitmap.pk"] = pk_font("shapes", design_size, checksum, hppp, hppp, shapes, {14, false});
    seeds["shapes-no-repeat.pk"] = pk_font("shapes", design_size, checksum, hppp, hppp, shapes, {-1, false});
    seeds["shapes-dyn0.pk"] = pk_font("shapes", design_size, checksum, hppp, hppp, shapes, {0, true});
    seeds["shapes-dyn13.pk"] = pk_font("shapes", design_size, checksum, hppp, hppp, shapes, {13, true});

    // Each form for the same characters, and what only the long form holds.
    for (auto [name, form] : {std::pair{"extended", pk_packet_form::extended_short},
                              std::pair{"long", pk_packet_form::long_form}}) {
        std::string body;
        for (const pk_glyph& g : shapes)
            body += pk_character(g, form, {-1, true});
        seeds[std::string("shapes-") + name + ".pk"] = with_preamble(body);
    }
    pk_glyph extended_code = picture(256 + 65, {"* *", " * "}, 0, 1);
    pk_glyph with_dy = picture(66, {"**", "**"});
    with_dy.dy = 3 * pixel;
    with_dy.dx = 21 * pixel + 12345;
    pk_glyph high_code = picture(200, {"***", "* *"});
    seeds["long-only.pk"] = with_preamble(pk_character(extended_code, pk_packet_form::long_form, {14, false}) +
                                          pk_character(with_dy, pk_packet_form::long_form, {-1, true}) +
                                          pk_character(high_code, pk_packet_form::long_form, {14, false}));
    seeds["high-code-short.pk"] = with_preamble(pk_character(high_code, pk_packet_form::short_form, {14, false}));

    // The commands between characters, and a preamble of another aspect ratio.
    seeds["specials.pk"] = with_preamble(pk_special("title halvern") + pk_special(std::string(300, 'x')) +
                                         "\xF2" + be_bytes(3, 3) + "abc" + "\xF3" + be_bytes(2, 4) + "hi" +
                                         pk_numspecial(-65536) + "\xF6" +
                                         pk_character(small[1], pk_packet_form::short_form, {14, false}));
    seeds["aspect.pk"] = with_preamble(pk_character(small[1], pk_packet_form::short_form, {14, false}), hppp * 6 / 5);
    seeds["twice.pk"] = with_preamble(pk_character(small[1]) + pk_character(picture(65, {"*"})));

    // Fonts longer than Lumbrel's window of 30000 bytes, so that the window is moved
    // and filled again: many characters, and one packet that just fits and one that
    // does not.
    std::vector<pk_glyph> many;
    for (std::int32_t code = 0; code < 120; ++code) {
        std::vector<std::string> rows;
        for (int y = 0; y < 48; ++y) {
            std::string row(48, ' ');
            for (int x = 0; x < 48; ++x)
                if ((x * x + y * y) % (code + 7) < 3 || x == y)
                    row[static_cast<std::size_t>(x)] = '*';
            rows.push_back(row);
        }
        many.push_back(picture(code, rows, 0, 40));
    }
    seeds["many.pk"] = pk_font("many", design_size, checksum, hppp, hppp, many, {14, false});
    for (auto [name, side] : {std::pair{"window-full.pk", 488}, std::pair{"window-over.pk", 490}}) {
        std::vector<std::string> rows(static_cast<std::size_t>(side), std::string(static_cast<std::size_t>(side), ' '));
        for (int k = 0; k < side; ++k)
            rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] = '*';
        seeds[name] = with_preamble(pk_character(picture(66, rows, 0, side - 1), pk_packet_form::smallest, {14, false}));
    }

    // Malformed packets.
    const std::string bitmap_raster = "\xA8";
    const int packed = 13 * 16 + 8;
    seeds["bad-junk.pk"] = with_preamble(raw_packet(14 * 16, bitmap_raster + "\x01"));
    seeds["bad-nested-repeat.pk"] = with_preamble(raw_packet(packed, pk_nybbles({14, 14, 1, 1, 1, 1, 1, 1})));
    seeds["bad-second-repeat.pk"] = with_preamble(raw_packet(packed, pk_nybbles({15, 1, 15, 1, 1, 1, 1, 1})));
    seeds["bad-short-raster.pk"] = with_preamble(raw_packet(packed, pk_nybbles({1, 1, 1})));
    seeds["bad-pl-short.pk"] = with_preamble(raw_packet(14 * 16, bitmap_raster, -1));
    seeds["bad-pl-long.pk"] = with_preamble(raw_packet(14 * 16 + 7, bitmap_raster, 5));
    seeds["bad-command.pk"] = with_preamble(std::string("\xF8"));
    std::string truncated = small_font_pk();
    seeds["bad-truncated.pk"] = truncated.substr(0, truncated.size() - 12);
    return seeds;
}

std::map<std::string, std::string> built_tfm_seeds()
{
    std::map<std::string, std::string> seeds;
    seeds["small.tfm"] = small_font_tfm();
    seeds["every-code.tfm"] = every_code_tfm();
    tfm_raw_file empty;  // ec < bc: no characters
    empty.header = {checksum, design_size};
    empty.widths = {0};
    seeds["empty.tfm"] = tfm_words(empty);
    tfm_raw_file full;  // 256 width slots, none left for characters the file lacks
    full.header = {checksum, design_size};
    full.bc = 65;
    full.ec = 66;
    full.nw = 256;
    full.char_info = {1 << 24, 255 << 24};
    for (int k = 0; k < 256; ++k)
        full.widths.push_back(k * 4096);
    seeds["all-slots.tfm"] = tfm_words(full);
    tfm_raw_file short_header;  // lh = 1: Morvane reads on
    short_header.lh = 1;
    short_header.header = {checksum};
    short_header.bc = 65;
    short_header.ec = 65;
    short_header.nw = 2;
    short_header.char_info = {1 << 24};
    short_header.widths = {0, 3 << 18};
    seeds["short-header.tfm"] = tfm_words(short_header);
    std::string cut = small_font_tfm();
    seeds["cut.tfm"] = cut.substr(0, cut.size() - 16);
    return seeds;
}

// Tessaro's PXL file of a PK file, or nothing when it does not convert it cleanly.
bool tessaro_pxl(const std::string& pk, bool small_directory, std::string& pxl)
{
    const std::string pk_path = session_file("seed.pk"), pxl_path = session_file("seed.pxl");
    put_file(pk_path, pk);
    const int code = small_directory
                         ? run_in_process<tessaro_run, run_tessaro>({"tessaro", "-s", pk_path, pxl_path})
                         : run_in_process<tessaro_run, run_tessaro>({"tessaro", pk_path, pxl_path});
    if (code != exit_normal)
        return false;
    pxl = get_file(pxl_path);
    return true;
}

// Lumbrel's CHR file of a PK file and its TFM file, whatever the run's end: a run
// stopped by a bad PK file still leaves a CHR file with its lists closed.
bool lumbrel_chr(const std::string& pk, const std::string& tfm, std::string& chr)
{
    const std::string pk_path = session_file("seed.pk"), chr_path = session_file("seed.chr");
    put_file(pk_path, pk);
    put_file(session_file("seed.tfm"), tfm);
    put_file(chr_path, "");
    run_in_process<lumbrel_run, run_lumbrel>({"lumbrel", pk_path, chr_path});
    chr = get_file(chr_path);
    return !chr.empty();
}

// CHR files that are tedious to write by hand: lines of many thousand characters,
// lists nested hundreds deep, and rasters of as many different rows as fill the store.
std::map<std::string, std::string> built_chr_seeds()
{
    std::map<std::string, std::string> seeds;
    const std::string stars(5000, '*');
    std::string hex;
    for (int k = 0; k < 2500; ++k)
        hex += "F0A5"[k % 4];
    std::string quoted;  // a string of far more than 512 bytes, on one line
    for (int k = 0; k < 300; ++k)
        quoted += "'abc''d' H414243 ";
    seeds["long-lines.chr"] = "(PREAMBLE " + quoted + ")\n(SPECIAL " + quoted + ")\n(CHARACTER C A (RASTER D -2500 D 3 '" +
                              stars + "' H" + hex + " '" + std::string(4000, ' ') + "*'))\n" +
                              "(CHARACTER C B (EXT D " + std::string(3000, '-') + std::string(3000, '0') + "1))\n(" +
                              std::string(3000, ' ') + "COMMENT" + std::string(3000, 'X') + ")\n";

    std::string deep = "(COMMENT";
    for (int k = 0; k < 1000; ++k)
        deep += " (a";
    deep += std::string(1000, ')') + ")\n(CHARACTER C A";
    for (int k = 0; k < 300; ++k)
        deep += "\n" + std::string(static_cast<std::size_t>(3 * (k % 40)), ' ') + "(RASTER D 0 D 1 (SKIP D 0";
    seeds["deep.chr"] = deep + "\n";

    // Rows that all differ, far more of them than the store's cells can hold; then a
    // saved raster that takes half the store, and commands that need room beside it.
    std::string full = "(CHARACTER C A (RASTER D 0 D 20000";
    for (int row = 0; row < 20000; ++row)
        full += (row % 8 == 0 ? "\n   H" : " H") + std::to_string(1000 + row);
    full += ")\n   (YREFLECT) (XYEXCHANGE) (REDUCE D 2 D 2))\n(CHARACTER C B (RASTER D 0 D 6000";
    for (int row = 0; row < 6000; ++row)
        full += (row % 8 == 0 ? "\n   H" : " H") + std::to_string(100000 + row);
    full += ")\n   (SAVE) (COPY D 0 D 0) (SWAP) (CLEAN) (BIGPIXEL D 20 D 6000))\n";
    seeds["store-full.chr"] = full;

    // Every code once, each with a character of its own, and some twice.
    std::string many = "(CHECKSUM O 1234567)\n(DESIGNSIZE R 10)\n(RESOLUTION R 300)\n";
    for (int code = 0; code < 300; ++code)
        many += "(CHARACTER D " + std::to_string(code % 256) + " (CHARWD R 0." + std::to_string(code % 10) +
                ") (RASTER D 0 D 3 '" + std::string(static_cast<std::size_t>(code % 7 + 1), '*') + "' ' *' '*'))\n";
    seeds["every-code.chr"] = many;
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR [FONTDIR]\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path fonts = argc > 2 ? fs::absolute(argv[2]) : fs::path();
    const fs::path sample = fs::path(FONT_TOOLS_SOURCE_DIR) / "sample";
    start_fuzz_session("seeds");

    std::map<std::string, std::string> pk_seeds = built_pk_seeds();
    std::map<std::string, std::string> tfm_seeds = built_tfm_seeds();
    pk_seeds["halvern10.pk"] = read_bytes(sample / "halvern10.pk");
    tfm_seeds["halvern10.tfm"] = read_bytes(sample / "halvern10.tfm");
    if (!fonts.empty() && fs::exists(fonts / "ready")) {
        for (const char* name : {"cmr10", "cmbx12", "cmex10"}) {
            pk_seeds[std::string(name) + ".300pk"] = read_bytes(fonts / (std::string(name) + ".300pk"));
            tfm_seeds[std::string(name) + ".tfm"] = read_bytes(fonts / (std::string(name) + ".tfm"));
        }
    }

    std::map<std::string, std::string> pxl_seeds;
    for (const auto& [name, pk] : pk_seeds) {
        std::string pxl;
        if (tessaro_pxl(pk, false, pxl))
            pxl_seeds[fs::path(name).stem().string() + ".pxl"] = pxl;
    }
    // The small directory, a magnification to ask for, zero words after the trailer.
    std::string pxl;
    if (tessaro_pxl(small_font_pk(), true, pxl))
        pxl_seeds["small-s.pxl"] = pxl;
    if (tessaro_pxl(small_font_pk(), false, pxl) && pxl.size() >= 20) {
        std::string ask = pxl;
        ask.replace(ask.size() - 16, 4, std::string(4, '\0'));
        pxl_seeds["small-ask.pxl"] = ask;
        pxl_seeds["small-zeros.pxl"] = pxl + std::string(12, '\0');
    }

    std::map<std::string, std::string> chr_seeds;
    for (const auto& [name, pk] : pk_seeds) {
        const std::string font = fs::path(name).stem().string();
        const auto own_tfm = tfm_seeds.find(font + ".tfm");
        std::string chr;
        if (lumbrel_chr(pk, own_tfm != tfm_seeds.end() ? own_tfm->second : small_font_tfm(), chr))
            chr_seeds[font + ".chr"] = chr;
    }

    chr_seeds.merge(built_chr_seeds());
    for (const auto& entry : fs::directory_iterator(fs::path(FONT_TOOLS_SOURCE_DIR) / "tests/fuzz/chr_seeds"))
        chr_seeds[entry.path().filename().string()] = read_bytes(entry.path());

    for (const auto& [name, bytes] : pk_seeds)
        write_seed(out / "pk", name, bytes);
    for (const auto& [name, bytes] : tfm_seeds)
        write_seed(out / "tfm", name, bytes);
    for (const auto& [name, bytes] : pxl_seeds)
        write_seed(out / "pxl", name, bytes);
    for (const auto& [name, bytes] : chr_seeds)
        write_seed(out / "chr", name, bytes);
    std::printf("make_fuzz_seeds: %zu PK, %zu TFM, %zu PXL and %zu CHR seeds in %s\n", pk_seeds.size(),
                tfm_seeds.size(), pxl_seeds.size(), chr_seeds.size(), out.c_str());
    return 0;
}
