// Draws the sample font halvern10: seven glyphs built from rectangles and ellipses at
// 300 dots per inch, design size 10 points, written as a PK file with run-count
// rasters and a TFM file with the same checksum, design size and widths.
//
//   make_sample_font DIR      writes DIR/halvern10.pk and DIR/halvern10.tfm
//
// The output depends on nothing but this file, so the committed sample font can be
// made again byte for byte.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fixed_point.h"
#include "pk_format.h"
#include "pk_output.h"
#include "pk_packing.h"
#include "raster_tables.h"
#include "record_file.h"

namespace {

constexpr std::int32_t design_size = 10 * fix_word_unity;
constexpr std::int32_t checksum = 0x48414C56;   // "HALV"
constexpr std::int64_t dots_per_inch = 300;
const std::string comment = "halvern10, the font tools' sample font";

// ---- Drawing ------------------------------------------------------------------

// A glyph as a picture: rows from the top, true for black.
struct picture {
    int w, h;
    std::vector<std::vector<bool>> px;
    picture(int width, int height) : w(width), h(height), px(height, std::vector<bool>(width)) {}

    // Columns x0..x1 and rows y0..y1, inclusive.
    void rectangle(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                px[y][x] = true;
    }
    // The pixels whose centres lie inside the outer ellipse and not inside the inner
    // one (inner radii 0: a filled ellipse). Centre and radii in half pixels, so that
    // the test stays in integers.
    void ring(int cx2, int cy2, int rx2, int ry2, int inner_rx2, int inner_ry2)
    {
        auto inside = [](std::int64_t dx, std::int64_t dy, std::int64_t rx, std::int64_t ry) {
            return rx > 0 && ry > 0 && dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::int64_t dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
                if (inside(dx, dy, rx2, ry2) && !inside(dx, dy, inner_rx2, inner_ry2))
                    px[y][x] = true;
            }
    }
};

struct glyph {
    int code;
    std::int32_t width;  // fix_word, in design sizes
    int hoff, voff;      // the reference pixel's column and row in the raster
    picture pic;
};

std::int32_t fix(double design_units)
{
    return static_cast<std::int32_t>(round_real(design_units * fix_word_unity));
}

std::vector<glyph> draw_glyphs()
{
    std::vector<glyph> glyphs;
    {   // hyphen: a bar at the height of the H's bar
        picture p(10, 3);
        p.rectangle(0, 0, 9, 2);
        glyphs.push_back({'-', fix(0.333334), -2, 14, p});
    }
    {   // period: a dot
        picture p(6, 6);
        p.ring(6, 6, 6, 6, 0, 0);
        glyphs.push_back({'.', fix(0.277779), -3, 5, p});
    }
    {   // H: two stems and a bar, cap height 28 pixels
        picture p(25, 28);
        p.rectangle(0, 0, 3, 27);
        p.rectangle(21, 0, 24, 27);
        p.rectangle(4, 13, 20, 15);
        glyphs.push_back({'H', fix(0.75), -3, 27, p});
    }
    {   // L
        picture p(19, 28);
        p.rectangle(0, 0, 3, 27);
        p.rectangle(4, 24, 18, 27);
        glyphs.push_back({'L', fix(0.625), -3, 27, p});
    }
    {   // O: an elliptic ring with a row of overshoot above and below
        picture p(28, 30);
        p.ring(28, 30, 28, 30, 18, 22);
        glyphs.push_back({'O', fix(0.777779), -2, 28, p});
    }
    {   // T
        picture p(26, 28);
        p.rectangle(0, 0, 25, 3);
        p.rectangle(11, 4, 14, 27);
        glyphs.push_back({'T', fix(0.722224), -2, 27, p});
    }
    {   // o: the ring at x-height
        picture p(19, 20);
        p.ring(19, 20, 19, 20, 11, 14);
        glyphs.push_back({'o', fix(0.5), -1, 18, p});
    }
    return glyphs;
}

// ---- PK writing -----------------------------------------------------------------

void put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 255));
}

// The run counts of a picture, the first run in the colour of its first pixel, and a
// repeat count (negated) before the run it goes with. A row that its next rows copy,
// and that is not all one colour, gets a repeat count; it is written after the run
// that ends at the first change of colour in that row.
std::vector<std::int64_t> run_counts(const picture& p)
{
    std::vector<std::int64_t> repeat(p.h, 0);
    std::vector<bool> copy(p.h, false);
    for (int r = 0; r < p.h;) {
        int k = 0;
        while (r + k + 1 < p.h && p.px[r + k + 1] == p.px[r])
            ++k;
        bool one_colour = true;
        for (int c = 1; c < p.w; ++c)
            one_colour = one_colour && p.px[r][c] == p.px[r][0];
        if (k > 0 && !one_colour) {
            repeat[r] = k;
            for (int i = 1; i <= k; ++i)
                copy[r + i] = true;
        }
        r += k + 1;
    }
    std::vector<std::int64_t> counts;
    std::int64_t run = 0;
    bool colour = p.px[0][0];
    for (int r = 0; r < p.h; ++r) {
        if (copy[r])
            continue;
        for (int c = 0; c < p.w; ++c) {
            if (p.px[r][c] != colour) {
                counts.push_back(run);
                if (repeat[r] > 0) {
                    counts.push_back(-repeat[r]);
                    repeat[r] = 0;
                }
                colour = !colour;
                run = 0;
            }
            ++run;
        }
    }
    counts.push_back(run);
    return counts;
}

// One character packet, packed the way Kestrine packs: the cheapest dyn_f or a bit
// map, and the smallest packet form.
void character_packet(byte_file& pk, const raster_tables& tables, const glyph& g,
                      std::int32_t hppp)
{
    std::vector<std::int64_t> wide = run_counts(g.pic);
    std::vector<std::int32_t> counts(wide.begin(), wide.end());
    pk_raster_encoding encoding =
        choose_encoding(counts.data(), counts.size(), g.pic.w, g.pic.h, pk_tie::packed_wins);
    pk_char_fields fields;
    fields.code = g.code;
    fields.tfm_width = g.width;
    // The escapement: the TFM width in pixels, rounded to whole pixels.
    fields.dx = whole_pixels(pix_width_of(g.width, width_to_pixels_of(hppp, design_size))) *
                scaled_unity;
    fields.w = g.pic.w;
    fields.h = g.pic.h;
    fields.hoff = g.hoff;
    fields.voff = g.voff;
    bool turn_on = g.pic.px[0][0];
    write_char_header(pk, fields, choose_form(fields, encoding.raster_size), encoding, turn_on);
    if (encoding.dyn_f == pk_bitmap_dyn_f)
        write_bitmap_counts(pk, tables, counts.data(), counts.size(), g.pic.w, g.pic.h, turn_on);
    else
        write_packed_counts(pk, counts.data(), counts.size(), encoding.dyn_f);
}

// The PK file: preamble, the packets, postamble and no-ops up to a multiple of 4.
// False when the file cannot be made.
bool write_pk_file(const std::string& path, const std::vector<glyph>& glyphs)
{
    const std::int32_t ppp =
        static_cast<std::int32_t>(hppp_from_resolution(dots_per_inch * scaled_unity));
    raster_tables tables;
    build_raster_tables(tables);
    byte_file pk;
    assign_file(pk, path);
    if (!open_write(pk)) {
        std::cerr << "make_sample_font: cannot write " << path << "\n";
        return false;
    }
    pk_out1(pk, pk_pre);
    pk_out1(pk, pk_id);
    pk_out1(pk, static_cast<std::int64_t>(comment.size()));
    for (char c : comment)
        pk_out1(pk, static_cast<unsigned char>(c));
    pk_out4(pk, design_size);
    pk_out4(pk, checksum);
    pk_out4(pk, ppp);
    pk_out4(pk, ppp);
    for (const glyph& g : glyphs)
        character_packet(pk, tables, g, ppp);
    pk_out1(pk, pk_post);
    while (file_position(pk) % 4 != 0)
        pk_out1(pk, pk_no_op);
    std::uint32_t size = file_position(pk);
    close_file(pk);
    std::cout << "Wrote " << path << " (" << size << " bytes)\n";
    return true;
}

// ---- TFM writing ----------------------------------------------------------------

// The least TFM file that a TeX program accepts: header (checksum, design size), a
// character table, the widths, and one zero height, depth and italic correction.
std::string tfm_file(const std::vector<glyph>& glyphs)
{
    int bc = 255, ec = 0;
    for (const glyph& g : glyphs) {
        bc = std::min(bc, g.code);
        ec = std::max(ec, g.code);
    }
    std::vector<std::int32_t> widths = {0};  // width slot 0 is 0 in every TFM file
    std::vector<std::uint32_t> char_info(static_cast<std::size_t>(ec - bc + 1), 0);
    for (const glyph& g : glyphs) {
        std::size_t slot = 1;
        while (slot < widths.size() && widths[slot] != g.width)
            ++slot;
        if (slot == widths.size())
            widths.push_back(g.width);
        char_info[static_cast<std::size_t>(g.code - bc)] = static_cast<std::uint32_t>(slot) << 24;
    }
    int lh = 2, nw = static_cast<int>(widths.size()), nh = 1, nd = 1, ni = 1;
    int lf = 6 + lh + (ec - bc + 1) + nw + nh + nd + ni;
    std::string tfm;
    for (int half : {lf, lh, bc, ec, nw, nh, nd, ni, 0, 0, 0, 0})
        put(tfm, static_cast<std::uint32_t>(half), 2);
    put(tfm, checksum, 4);
    put(tfm, design_size, 4);
    for (std::uint32_t info : char_info)
        put(tfm, info, 4);
    for (std::int32_t w : widths)
        put(tfm, static_cast<std::uint32_t>(w), 4);
    for (int i = 0; i < nh + nd + ni; ++i)
        put(tfm, 0, 4);
    return tfm;
}

bool write_whole_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "make_sample_font: cannot write " << path << "\n";
        return false;
    }
    std::cout << "Wrote " << path << " (" << bytes.size() << " bytes)\n";
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_sample_font DIR\n";
        return 2;
    }
    std::string dir = argv[1];
    std::vector<glyph> glyphs = draw_glyphs();
    bool ok = write_pk_file(dir + "/halvern10.pk", glyphs) &&
              write_whole_file(dir + "/halvern10.tfm", tfm_file(glyphs));
    return ok ? 0 : 1;
}
