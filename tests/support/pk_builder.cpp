// PK and TFM files built byte by byte for the tests, and a plain PK reader that checks
// what the programs write. Both are written for clarity, pixel by pixel and nybble by
// nybble, so that they can serve as the reference the programs are measured against.
#include "pk_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// These are the command bytes and flag values of the PK format. Any byte below command_xxx1 starts
// a character packet, and a flag whose top nybble equals bit_map marks an uncompressed raster.
constexpr int flag_pre = 247;
constexpr int pk_identification = 89;
constexpr int command_xxx1 = 240;
constexpr int command_yyy = 244;
constexpr int command_post = 245;
constexpr int command_no_op = 246;
constexpr int bit_map = 14;

// The glyph's pixels as rows of exactly w bytes, 1 black and 0 white; rows the
// picture leaves out, or leaves short, are white.
std::vector<std::string> pixel_rows(const pk_glyph& glyph)
{
    // Negative sizes are rejected before they are cast to vector sizes.
    if (glyph.w < 0 || glyph.h < 0)
        throw std::invalid_argument("negative raster size");
    std::vector<std::string> rows(static_cast<std::size_t>(glyph.h),
                                  std::string(static_cast<std::size_t>(glyph.w), '\0'));
    // Picture characters beyond w and rows beyond h are ignored. Any character other than '*'
    // gives a white pixel.
    for (std::size_t r = 0; r < rows.size() && r < glyph.rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < glyph.rows[r].size(); ++c)
            rows[r][c] = glyph.rows[r][c] == '*' ? 1 : 0;
    return rows;
}

bool uniform(const std::string& row)
{
    // An empty row counts as uniform: all_of never calls the lambda, so row[0] is never read.
    return std::all_of(row.begin(), row.end(), [&](char p) { return p == row[0]; });
}

// Turns signed run counts into nybbles. A count of -1 becomes the single nybble 15, any other
// negative -k becomes 14 followed by k packed, and a positive count is packed alone. A zero count
// makes pk_packed_number throw.
std::vector<int> run_count_nybbles(const std::vector<std::int64_t>& counts, int dyn_f)
{
    std::vector<int> nybbles;
    for (std::int64_t count : counts) {
        if (count == -1) {
            nybbles.push_back(15);
            continue;
        }
        if (count < 0)
            nybbles.push_back(14);
        std::vector<int> number = pk_packed_number(count < 0 ? -count : count, dyn_f);
        nybbles.insert(nybbles.end(), number.begin(), number.end());
    }
    return nybbles;
}

bool fits(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}

// The short form keeps pl's top two bits in the flag and one byte in the packet, so pl reaches
// 3*256+255 = 1023. The extended form adds 4 to the flag, leaving 0..2 for pl's high part, so pl
// reaches 2*65536+65535 = 196607. Both forms store the escapement in whole pixels and have no dy.
bool fits_short_form(const pk_glyph& g, std::int64_t pl, bool extended)
{
    std::int64_t byte_max = extended ? 65535 : 255;
    std::int64_t offset_min = extended ? -32768 : -128;
    std::int64_t offset_max = extended ? 32767 : 127;
    return fits(g.code, 0, 255) && fits(g.tfm, 0, (1 << 24) - 1) && g.dy == 0 &&
           g.dx % 65536 == 0 && fits(g.dx / 65536, 0, byte_max) && fits(g.w, 0, byte_max) &&
           fits(g.h, 0, byte_max) && fits(g.hoff, offset_min, offset_max) &&
           fits(g.voff, offset_min, offset_max) && pl <= (extended ? 196607 : 1023);
}

// Reading a PK file for pk_decode: every read checks the end of the data.
struct byte_reader {
    const std::string& bytes;
    std::size_t pos = 0;
    std::size_t end;

    // Reads n bytes big-endian. pos never passes end, so end - pos cannot wrap, and a short file
    // throws instead of reading past the data.
    std::uint32_t unsigned_bytes(int n)
    {
        if (end - pos < static_cast<std::size_t>(n))
            throw std::runtime_error("file ends early at byte " + std::to_string(pos));
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 256 + static_cast<unsigned char>(bytes[pos++]);
        return v;
    }
    std::int32_t signed_bytes(int n)
    {
        std::uint32_t v = unsigned_bytes(n);
        // Applies two's complement over n bytes: for n = 1 and the byte 255, sign is 128 and the
        // result is 255 - 256 = -1.
        std::uint32_t sign = std::uint32_t{1} << (8 * n - 1);
        std::int64_t s = static_cast<std::int64_t>(v);
        if (v & sign)
            s -= std::int64_t{2} * sign;
        return static_cast<std::int32_t>(s);
    }
    std::string string_of(std::uint64_t n)
    {
        // The length can come from a 4-byte field, so it is checked against the remaining bytes
        // before substr.
        if (end - pos < n)
            throw std::runtime_error("file ends early in a special at byte " + std::to_string(pos));
        std::string s = bytes.substr(pos, n);
        pos += n;
        return s;
    }
};

// The raster of one packet, nybble by nybble.
struct nybble_reader {
    const std::string& raster;
    std::size_t next = 0;  // in nybbles

    // Nybbles are read high half first: the byte 0xA7 yields 10, then 7.
    int nybble()
    {
        if (next / 2 >= raster.size())
            throw std::runtime_error("raster data runs past the packet end");
        unsigned char b = static_cast<unsigned char>(raster[next / 2]);
        int n = next % 2 == 0 ? b >> 4 : b & 15;
        ++next;
        return n;
    }
    std::int64_t packed_number(int dyn_f)
    {
        // The nybbles 14 and 15 introduce repeat counts, so they cannot also begin the count that
        // follows a 14.
        int i = nybble();
        if (i >= 14)
            throw std::runtime_error("repeat count inside a repeat count");
        return packed_number_from(i, dyn_f);
    }
    // The number whose first nybble i (0..13) has been read.
    std::int64_t packed_number_from(int i, int dyn_f)
    {
        // A leading 0 starts the large form. After the first nonzero nybble, as many further
        // nybbles follow as zeros were read, and the hex value j is mapped back as
        // pk_packed_number built it. With dyn_f 10, the nybbles 0 1 0 give j = 16 and 16 - 15 + 48
        // + 10 = 59.
        if (i == 0) {
            int zeros = 0;
            do {
                ++zeros;
                i = nybble();
            } while (i == 0);
            // Nine or more zeros are rejected, which bounds how many nybbles one count may
            // consume.
            if (zeros > 8)
                throw std::runtime_error("packed number too large");
            std::int64_t j = i;
            for (int k = 0; k < zeros; ++k)
                j = 16 * j + nybble();
            return j - 15 + (13 - dyn_f) * 16 + dyn_f;
        }
        // A nybble up to dyn_f stands for itself, and nybbles dyn_f+1..13 begin a two-nybble
        // count. With dyn_f 10, the nybbles 11 9 give 0*16 + 9 + 11 = 20.
        if (i <= dyn_f)
            return i;
        return (i - dyn_f - 1) * 16 + nybble() + dyn_f + 1;
    }
};

void decode_bit_map(const std::string& raster, pk_decoded_char& ch)
{
    // A bit map holds w*h bits row by row, most significant bit first, rounded up to whole bytes.
    // A 3 by 3 glyph takes (9+7)/8 = 2 bytes, and its last 7 bits must be 0.
    std::int64_t pixels = std::int64_t{ch.w} * ch.h;
    if (static_cast<std::int64_t>(raster.size()) != (pixels + 7) / 8)
        throw std::runtime_error("bit map of " + std::to_string(raster.size()) +
                                 " bytes for " + std::to_string(pixels) + " pixels");
    // i / ch.w is only evaluated while i < pixels, so a zero width never divides.
    for (std::int64_t i = 0; i < 8 * static_cast<std::int64_t>(raster.size()); ++i) {
        bool black = (static_cast<unsigned char>(raster[i / 8]) >> (7 - i % 8)) & 1;
        if (i < pixels)
            ch.rows[i / ch.w][i % ch.w] = black ? '*' : ' ';
        else if (black)
            throw std::runtime_error("bit map padding is not 0");
    }
}

// Runs alternate colours and may cross row ends. A repeat count read while a row is being filled
// copies that finished row below it the given number of times, and the pending run then continues
// after the copies.
void decode_run_counts(const std::string& raster, int dyn_f, bool turn_on,
                       pk_decoded_char& ch)
{
    nybble_reader in{raster};
    bool black = !turn_on;    // flipped as the first run starts
    std::int64_t run_left = 0;
    for (std::int32_t r = 0; r < ch.h;) {
        std::int64_t repeat = 0;
        bool row_has_repeat = false;
        for (std::int32_t c = 0; c < ch.w; ++c) {
            // A new run is fetched only when a pixel needs one, so a raster with zero width or
            // height reads no nybbles and must be empty.
            while (run_left == 0) {
                int i = in.nybble();
                if (i == 14 || i == 15) {
                    if (row_has_repeat)
                        throw std::runtime_error("second repeat count for a row");
                    row_has_repeat = true;
                    // A 15 means one repeat. A 14 is followed by a packed count.
                    repeat = i == 15 ? 1 : in.packed_number(dyn_f);
                    continue;
                }
                run_left = in.packed_number_from(i, dyn_f);
                black = !black;
            }
            ch.rows[r][c] = black ? '*' : ' ';
            --run_left;
        }
        ++r;
        // The bound is checked before copying, so no row beyond h is written. A repeat of 0 copies
        // nothing.
        if (repeat > ch.h - r)
            throw std::runtime_error("repeated rows go beyond the raster");
        for (std::int64_t k = 0; k < repeat; ++k, ++r)
            ch.rows[r] = ch.rows[r - 1];
    }
    // Every nybble must be used exactly: a leftover run, unread whole bytes or a nonzero padding
    // nybble in the last byte each throw.
    if (run_left != 0)
        throw std::runtime_error("the last run goes beyond the raster");
    // Touched bytes are (next + 1) / 2, so 5 nybbles occupy 3 bytes.
    std::size_t used = (in.next + 1) / 2;
    if (used != raster.size())
        throw std::runtime_error("raster data ends " + std::to_string(raster.size() - used) +
                                 " bytes before the packet end");
    if (in.next % 2 == 1 && (static_cast<unsigned char>(raster.back()) & 15) != 0)
        throw std::runtime_error("unused last nybble is not 0");
}

// The low three flag bits choose the header: 0..3 is the short form, 4..6 extended short and 7
// long. In the two short forms the low two bits also carry the top of pl, and only the long form
// stores dy.
pk_decoded_char decode_character(byte_reader& in, int flag)
{
    pk_decoded_char ch;
    ch.flag = flag;
    int form = flag % 8;
    std::int64_t pl;
    std::size_t after_code;
    if (form < 4) {
        pl = (flag % 4) * 256 + in.unsigned_bytes(1);
        ch.code = static_cast<std::int32_t>(in.unsigned_bytes(1));
        after_code = in.pos;
        ch.tfm = static_cast<std::int32_t>(in.unsigned_bytes(3));
        ch.dx = static_cast<std::int32_t>(in.unsigned_bytes(1)) * 65536;
        ch.w = static_cast<std::int32_t>(in.unsigned_bytes(1));
        ch.h = static_cast<std::int32_t>(in.unsigned_bytes(1));
        ch.hoff = in.signed_bytes(1);
        ch.voff = in.signed_bytes(1);
    } else if (form < 7) {
        pl = (flag % 4) * 65536 + in.unsigned_bytes(2);
        ch.code = static_cast<std::int32_t>(in.unsigned_bytes(1));
        after_code = in.pos;
        ch.tfm = static_cast<std::int32_t>(in.unsigned_bytes(3));
        std::int64_t dm = in.unsigned_bytes(2);
        if (dm > 32767)
            throw std::runtime_error("escapement of the extended short form too large");
        ch.dx = static_cast<std::int32_t>(dm * 65536);
        ch.w = static_cast<std::int32_t>(in.unsigned_bytes(2));
        ch.h = static_cast<std::int32_t>(in.unsigned_bytes(2));
        ch.hoff = in.signed_bytes(2);
        ch.voff = in.signed_bytes(2);
    } else {
        pl = in.signed_bytes(4);
        ch.code = in.signed_bytes(4);
        after_code = in.pos;
        ch.tfm = in.signed_bytes(4);
        ch.dx = in.signed_bytes(4);
        ch.dy = in.signed_bytes(4);
        ch.w = in.signed_bytes(4);
        ch.h = in.signed_bytes(4);
        ch.hoff = in.signed_bytes(4);
        ch.voff = in.signed_bytes(4);
        // Only the long form reads these fields signed, so only it can yield negative values.
        if (pl < 0 || ch.w < 0 || ch.h < 0)
            throw std::runtime_error("negative packet length or raster size");
    }
    // The header is measured from after_code and spans 8, 13 or 28 bytes, as in pk_packet_length.
    // pl counts from the same point, so pl - header is the raster's size.
    std::int64_t header = static_cast<std::int64_t>(in.pos - after_code);
    if (pl < header)
        throw std::runtime_error("packet length " + std::to_string(pl) +
                                 " shorter than the header");
    if (static_cast<std::int64_t>(in.end - after_code) < pl)
        throw std::runtime_error("packet goes beyond the end of the file");
    // The pixel count is capped at 2^28 before the rows are allocated.
    if (std::int64_t{ch.w} * ch.h > (std::int64_t{1} << 28))
        throw std::runtime_error("raster too large to decode");
    std::string raster = in.string_of(static_cast<std::uint64_t>(pl - header));
    ch.rows.assign(static_cast<std::size_t>(ch.h), std::string(static_cast<std::size_t>(ch.w), ' '));
    // The flag's top nybble is dyn_f. Flags stay below 240, so dyn_f is at most 14, and 14 selects
    // the bit map. Bit 8 gives the colour of the first run.
    int dyn_f = flag / 16;
    if (dyn_f == bit_map)
        decode_bit_map(raster, ch);
    else
        decode_run_counts(raster, dyn_f, (flag & 8) != 0, ch);
    return ch;
}

}  // namespace

// Writes the low `bytes` bytes of value, most significant first, and drops higher bits. A negative
// number cast to uint32 therefore comes out in two's complement, e.g. -1 on 2 bytes as FF FF.
std::string be_bytes(std::uint32_t value, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((value >> (8 * i)) & 255));
    return s;
}

std::string pk_preamble(const std::string& comment, std::int32_t design_size,
                        std::int32_t checksum, std::int32_t hppp, std::int32_t vppp)
{
    // The comment's length is stored in one byte.
    if (comment.size() > 255)
        throw std::invalid_argument("PK comment longer than 255 bytes");
    std::string s;
    s.push_back(static_cast<char>(flag_pre));
    s.push_back(static_cast<char>(pk_identification));
    s.push_back(static_cast<char>(comment.size()));
    s += comment;
    s += be_bytes(static_cast<std::uint32_t>(design_size), 4);
    s += be_bytes(static_cast<std::uint32_t>(checksum), 4);
    s += be_bytes(static_cast<std::uint32_t>(hppp), 4);
    s += be_bytes(static_cast<std::uint32_t>(vppp), 4);
    return s;
}

// Returns the nybbles of a positive count: one nybble when n ≤ dyn_f, two nybbles up to (13 -
// dyn_f)*16 + dyn_f, and the large form beyond that. With dyn_f 10, n = 20 gives m = 9 and the
// nybbles 11 9, while n = 59 exceeds 58 and needs the large form.
std::vector<int> pk_packed_number(std::int64_t n, int dyn_f)
{
    if (n < 1 || dyn_f < 0 || dyn_f > 13)
        throw std::invalid_argument("no packed number for this value or dyn_f");
    if (n <= dyn_f)
        return {static_cast<int>(n)};
    std::int64_t two_nybble_max = (13 - dyn_f) * 16 + dyn_f;
    if (n <= two_nybble_max) {
        std::int64_t m = n - dyn_f - 1;
        return {static_cast<int>(m / 16 + dyn_f + 1), static_cast<int>(m % 16)};
    }
    // A large number: its hexadecimal digits, after one 0 for each digit but the first.
    std::int64_t j = n - two_nybble_max + 15;
    // Here j is at least 16, so the large form always starts with at least one 0, which is how a
    // reader tells it from the shorter forms. For n = 59 with dyn_f 10, j = 16 and the nybbles are
    // 0 1 0.
    std::vector<int> digits;
    for (; j > 0; j /= 16)
        digits.insert(digits.begin(), static_cast<int>(j % 16));
    std::vector<int> nybbles(digits.size() - 1, 0);
    nybbles.insert(nybbles.end(), digits.begin(), digits.end());
    return nybbles;
}

// Produces the raster's run lengths in reading order, starting with the colour of the top-left
// pixel. Each run is preceded by its negated repeat count when one applies, and an empty raster
// gives no counts.
std::vector<std::int64_t> pk_run_counts(const pk_glyph& glyph, bool repeat_counts)
{
    std::vector<std::string> rows = pixel_rows(glyph);
    std::size_t h = rows.size();
    // A row followed by copies of itself gets a repeat count, unless it is all one
    // colour: then a run passes through it and no run starts in it to carry the count.
    std::vector<std::int64_t> repeat(h, 0);
    std::vector<bool> copy(h, false);
    if (repeat_counts && glyph.w > 0) {
        for (std::size_t r = 0; r < h;) {
            std::size_t k = 0;
            // k counts the identical rows that follow row r. For the rows A A A B, row 0 gets
            // repeat 2 and rows 1 and 2 are skipped when runs are counted.
            while (r + k + 1 < h && rows[r + k + 1] == rows[r])
                ++k;
            if (k > 0 && !uniform(rows[r])) {
                repeat[r] = static_cast<std::int64_t>(k);
                for (std::size_t i = 1; i <= k; ++i)
                    copy[r + i] = true;
            }
            r += k + 1;
        }
    }
    // A row's repeat count goes with the first run that starts at a change of colour
    // in it, the raster beginning in white; so a top row that begins white carries
    // its count after its first run, as gftopk writes it.
    std::vector<std::int64_t> counts;
    std::int64_t run = 0;
    std::int64_t run_repeat = 0;  // the repeat count written before the current run
    // colour starts white and started false, so the first pixel always opens a run. Only a black
    // first pixel counts as a change, so only then can it pick up a repeat count.
    char colour = 0;              // the colour of the current run
    bool started = false;
    for (std::size_t r = 0; r < h; ++r) {
        if (copy[r])
            continue;
        for (char pixel : rows[r]) {
            bool change = pixel != colour;
            if (change || !started) {
                if (run > 0) {
                    if (run_repeat > 0)
                        counts.push_back(-run_repeat);
                    counts.push_back(run);
                }
                colour = pixel;
                run = 0;
                run_repeat = 0;
                started = true;
            }
            if (change && repeat[r] > 0) {
                run_repeat = repeat[r];
                // The count is cleared once taken, so the row's later changes start ordinary runs.
                repeat[r] = 0;
            }
            ++run;
        }
    }
    // Flushes the last run, which always reaches the end of the raster.
    if (run > 0) {
        if (run_repeat > 0)
            counts.push_back(-run_repeat);
        counts.push_back(run);
    }
    return counts;
}

std::string pk_nybbles(const std::vector<int>& nybbles)
{
    // Packs two nybbles per byte, high half first. An odd count leaves the last low half 0, as
    // decode_run_counts requires.
    std::string s((nybbles.size() + 1) / 2, '\0');
    for (std::size_t i = 0; i < nybbles.size(); ++i) {
        int n = nybbles[i] & 15;
        s[i / 2] = static_cast<char>(static_cast<unsigned char>(s[i / 2]) | (i % 2 == 0 ? n << 4 : n));
    }
    return s;
}

pk_raster pk_encode_raster(const pk_glyph& glyph, pk_encoding encoding)
{
    pk_raster result;
    // The bits follow decode_bit_map's order, and the padding stays 0.
    if (encoding.dyn_f == bit_map) {
        std::vector<std::string> rows = pixel_rows(glyph);
        std::int64_t pixels = std::int64_t{glyph.w} * glyph.h;
        result.bytes.assign(static_cast<std::size_t>((pixels + 7) / 8), '\0');
        std::int64_t i = 0;
        for (const std::string& row : rows)
            for (char pixel : row) {
                if (pixel)
                    result.bytes[i / 8] = static_cast<char>(
                        static_cast<unsigned char>(result.bytes[i / 8]) | (0x80 >> (i % 8)));
                ++i;
            }
        return result;
    }
    // A dyn_f of -1 asks for the value in 0..13 that gives the fewest nybbles. Any other value
    // outside 0..13, apart from bit_map, is refused.
    if (encoding.dyn_f < -1 || encoding.dyn_f > 13)
        throw std::invalid_argument("dyn_f out of range");
    std::vector<std::int64_t> counts = pk_run_counts(glyph, encoding.repeat_counts);
    int dyn_f = encoding.dyn_f;
    if (dyn_f < 0) {
        if (counts.empty()) {
            result.dyn_f = bit_map;  // no pixels: writers flag it as a bit map
            return result;
        }
        std::size_t best = 0;
        // On the first pass dyn_f is still negative, so d = 0 is taken. After that the strict <
        // keeps the smallest dyn_f among equal sizes.
        for (int d = 0; d <= 13; ++d) {
            std::size_t n = run_count_nybbles(counts, d).size();
            if (dyn_f < 0 || n < best) {
                dyn_f = d;
                best = n;
            }
        }
    }
    result.dyn_f = dyn_f;
    std::vector<std::string> rows = pixel_rows(glyph);
    // turn_on tells the reader the colour of the first run, which pk_run_counts takes from the
    // top-left pixel.
    result.turn_on = !rows.empty() && !rows[0].empty() && rows[0][0] == 1;
    result.bytes = pk_nybbles(run_count_nybbles(counts, dyn_f));
    return result;
}

std::int64_t pk_packet_length(int flag, std::size_t raster_bytes)
{
    int form = flag % 8;
    // Gives the header bytes after the code byte for each form, the same ones pk_packet writes and
    // decode_character counts into pl.
    int header = form < 4 ? 8 : form < 7 ? 13 : 28;
    return header + static_cast<std::int64_t>(raster_bytes);
}

std::string pk_character(const pk_glyph& glyph, pk_packet_form form, pk_encoding encoding)
{
    pk_raster raster = pk_encode_raster(glyph, encoding);
    std::int64_t raster_size = static_cast<std::int64_t>(raster.bytes.size());
    // With smallest, the first form the glyph fits is used: short, then extended short, then long.
    if (form == pk_packet_form::smallest)
        form = fits_short_form(glyph, raster_size + 8, false)        ? pk_packet_form::short_form
               : fits_short_form(glyph, raster_size + 13, true)      ? pk_packet_form::extended_short
                                                                      : pk_packet_form::long_form;
    pk_raw_packet p;
    p.code = glyph.code;
    p.tfm = glyph.tfm;
    p.w = glyph.w;
    p.h = glyph.h;
    p.hoff = glyph.hoff;
    p.voff = glyph.voff;
    p.raster = raster.bytes;
    // The flag's top nybble is dyn_f and bit 8 is turn_on. The low three bits are added below
    // according to the form.
    p.flag = raster.dyn_f * 16 + (raster.turn_on ? 8 : 0);
    if (form == pk_packet_form::short_form) {
        if (!fits_short_form(glyph, raster_size + 8, false))
            throw std::invalid_argument("glyph does not fit the short form");
        p.pl = raster_size + 8;
        // In the short form, pl's high bits go into the flag's low two bits. For example, a
        // 300-byte raster gives pl 308 and adds 1.
        p.flag += static_cast<int>(p.pl >> 8);
        p.dx = glyph.dx / 65536;
    } else if (form == pk_packet_form::extended_short) {
        if (!fits_short_form(glyph, raster_size + 13, true))
            throw std::invalid_argument("glyph does not fit the extended short form");
        p.pl = raster_size + 13;
        // The 4 marks the extended short form, and pl >> 16 (0..2) is pl's high part.
        p.flag += 4 + static_cast<int>(p.pl >> 16);
        p.dx = glyph.dx / 65536;
    } else {
        p.pl = raster_size + 28;
        // The 7 marks the long form, which keeps dx and dy scaled by 65536, while the short forms
        // store dx in whole pixels.
        p.flag += 7;
        p.dx = glyph.dx;
        p.dy = glyph.dy;
    }
    return pk_packet(p);
}

// Writes the fields exactly as given, with widths chosen from the flag's low three bits. Values
// are not checked against the form: each is cut to its field width by be_bytes.
std::string pk_packet(const pk_raw_packet& p)
{
    auto u = [](std::int64_t v, int bytes) { return be_bytes(static_cast<std::uint32_t>(v), bytes); };
    std::string s(1, static_cast<char>(p.flag));
    int form = p.flag % 8;
    if (form < 4) {
        s += u(p.pl, 1) + u(p.code, 1) + u(p.tfm, 3) + u(p.dx, 1) + u(p.w, 1) + u(p.h, 1) +
             u(p.hoff, 1) + u(p.voff, 1);
    } else if (form < 7) {
        s += u(p.pl, 2) + u(p.code, 1) + u(p.tfm, 3) + u(p.dx, 2) + u(p.w, 2) + u(p.h, 2) +
             u(p.hoff, 2) + u(p.voff, 2);
    } else {
        s += u(p.pl, 4) + u(p.code, 4) + u(p.tfm, 4) + u(p.dx, 4) + u(p.dy, 4) + u(p.w, 4) +
             u(p.h, 4) + u(p.hoff, 4) + u(p.voff, 4);
    }
    return s + p.raster;
}

std::string pk_special(const std::string& bytes)
{
    std::uint64_t k = bytes.size();
    // The length field takes as few bytes as will hold the size, and the command matches that
    // width. A 300-byte special needs 2 bytes, giving command_xxx1 + 1.
    int size = k < (1u << 8) ? 1 : k < (1u << 16) ? 2 : k < (1u << 24) ? 3 : 4;
    std::string s(1, static_cast<char>(command_xxx1 + size - 1));
    return s + be_bytes(static_cast<std::uint32_t>(k), size) + bytes;
}

std::string pk_numspecial(std::int32_t value)
{
    std::string s(1, static_cast<char>(command_yyy));
    s += be_bytes(static_cast<std::uint32_t>(value), 4);
    return s;
}

std::string pk_postamble(std::size_t already_written)
{
    std::string s(1, static_cast<char>(command_post));
    // Pads with no_op bytes until the whole file is a multiple of four bytes long. With 41 bytes
    // already written, post makes 42 and two no_ops make 44.
    while ((already_written + s.size()) % 4 != 0)
        s.push_back(static_cast<char>(command_no_op));
    return s;
}

// Each glyph gets the smallest packet form it fits, all with the same encoding. The postamble's
// padding counts from the start of the preamble.
std::string pk_font(const std::string& comment, std::int32_t design_size, std::int32_t checksum,
                    std::int32_t hppp, std::int32_t vppp, const std::vector<pk_glyph>& glyphs,
                    pk_encoding encoding)
{
    std::string s = pk_preamble(comment, design_size, checksum, hppp, vppp);
    for (const pk_glyph& g : glyphs)
        s += pk_character(g, pk_packet_form::smallest, encoding);
    return s + pk_postamble(s.size());
}

std::string tfm_words(const tfm_raw_file& t)
{
    // A negative lf is replaced by the real length in words: six words for the twelve 16-bit
    // counts, plus each array. The other counts are written as given and are not checked against
    // the arrays.
    std::int64_t lf = t.lf;
    if (lf < 0)
        lf = 6 + static_cast<std::int64_t>(t.header.size() + t.char_info.size() +
                                           t.widths.size() + t.rest.size());
    auto halves = [](std::int64_t high, std::int64_t low) {
        return be_bytes(static_cast<std::uint32_t>(high), 2) + be_bytes(static_cast<std::uint32_t>(low), 2);
    };
    std::string s = halves(lf, t.lh) + halves(t.bc, t.ec) + halves(t.nw, t.nh) +
                    halves(t.nd, t.ni) + halves(t.nl, t.nk) + halves(t.ne, t.np);
    for (const auto* words : {&t.header, &t.char_info, &t.widths, &t.rest})
        for (std::int32_t w : *words)
            s += be_bytes(static_cast<std::uint32_t>(w), 4);
    return s;
}

std::string tfm_file(std::int32_t checksum, std::int32_t design_size,
                     const std::map<int, std::int32_t>& widths)
{
    tfm_raw_file t;
    t.header = {checksum, design_size};
    t.widths = {0};  // slot 0 stays 0: index 0 means "no character"
    if (!widths.empty()) {
        // bc and ec are the lowest and highest keys of the sorted map.
        t.bc = widths.begin()->first;
        t.ec = widths.rbegin()->first;
        if (t.bc < 0 || t.ec > 255)
            throw std::invalid_argument("TFM character codes are 0..255");
        // Codes in bc..ec that have no width keep char_info 0, which points at width slot 0.
        t.char_info.assign(static_cast<std::size_t>(t.ec - t.bc + 1), 0);
        for (const auto& [code, width] : widths) {
            // Equal widths share one slot. The search starts at 1, so slot 0 is never reused, and
            // the index goes into the top byte of the char_info word.
            auto slot = std::find(t.widths.begin() + 1, t.widths.end(), width);
            if (slot == t.widths.end()) {
                t.widths.push_back(width);
                slot = t.widths.end() - 1;
            }
            std::int32_t index = static_cast<std::int32_t>(slot - t.widths.begin());
            if (index > 255)
                throw std::invalid_argument("more than 255 different widths");
            t.char_info[static_cast<std::size_t>(code - t.bc)] = index << 24;
        }
    }
    t.nw = static_cast<std::int32_t>(t.widths.size());
    t.rest = {0, 0, 0};  // height[0], depth[0], italic[0]
    return tfm_words(t);
}

// Reads the preamble, then commands until post. Bytes below command_xxx1 start packets, specials
// have 1 to 4 length bytes (the 4-byte length is signed), numspecials are collected and no_ops
// skipped. Any other byte, pre included, throws. Everything after post, padding included, becomes
// the trailer.
pk_decoded_font pk_decode(const std::string& pk_bytes)
{
    byte_reader in{pk_bytes, 0, pk_bytes.size()};
    pk_decoded_font font;
    if (in.unsigned_bytes(1) != flag_pre)
        throw std::runtime_error("first byte is not pre");
    if (in.unsigned_bytes(1) != pk_identification)
        throw std::runtime_error("identification byte is not 89");
    font.comment = in.string_of(in.unsigned_bytes(1));
    font.design_size = in.signed_bytes(4);
    font.checksum = in.signed_bytes(4);
    font.hppp = in.signed_bytes(4);
    font.vppp = in.signed_bytes(4);
    for (;;) {
        std::size_t at = in.pos;
        int command = static_cast<int>(in.unsigned_bytes(1));
        if (command < command_xxx1) {
            font.chars.push_back(decode_character(in, command));
        } else if (command < command_yyy) {
            int size = command - command_xxx1 + 1;
            std::int64_t k = size == 4 ? in.signed_bytes(4) : in.unsigned_bytes(size);
            if (k < 0)
                throw std::runtime_error("negative special length");
            font.specials.push_back(in.string_of(static_cast<std::uint64_t>(k)));
        } else if (command == command_yyy) {
            font.numspecials.push_back(in.signed_bytes(4));
        } else if (command == command_post) {
            font.trailer = pk_bytes.substr(in.pos);
            return font;
        } else if (command != command_no_op) {
            throw std::runtime_error("unexpected command " + std::to_string(command) +
                                     " at byte " + std::to_string(at));
        }
    }
}

// Copies a decoded character into a glyph. Its '*' rows are read back by pixel_rows, so the glyph
// can be compared or re-encoded.
pk_glyph glyph_of(const pk_decoded_char& c)
{
    pk_glyph g;
    g.code = c.code;
    g.tfm = c.tfm;
    g.dx = c.dx;
    g.dy = c.dy;
    g.w = c.w;
    g.h = c.h;
    g.hoff = c.hoff;
    g.voff = c.voff;
    g.rows = c.rows;
    return g;
}

// h is the number of rows and w the length of the longest row. Shorter rows are padded white when
// pixel_rows reads them.
void set_rows(pk_glyph& g, std::vector<std::string> rows)
{
    g.h = static_cast<std::int32_t>(rows.size());
    g.w = 0;
    for (const std::string& r : rows)
        g.w = std::max(g.w, static_cast<std::int32_t>(r.size()));
    g.rows = std::move(rows);
}
