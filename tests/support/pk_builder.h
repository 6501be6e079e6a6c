// Building PK and TFM files byte by byte for tests: well-formed fonts in every packet
// form and raster encoding, and the malformed ones that real fonts never show.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A character as a picture: h rows of w characters, '*' black, anything else white.
struct pk_glyph {
    std::int32_t code = 0;        // the full code; long-form codes may exceed 255
    std::int32_t tfm = 0;         // TFM width, fix_word
    std::int32_t dx = 0;          // escapements, scaled pixels
    std::int32_t dy = 0;
    std::int32_t hoff = 0;
    std::int32_t voff = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::vector<std::string> rows;
};

// Gives the glyph these rows: h is their number, w the length of the longest.
void set_rows(pk_glyph& g, std::vector<std::string> rows);

enum class pk_packet_form { short_form, extended_short, long_form, smallest };

// Raster encodings: a bit map (dyn_f 14), or run counts with the given dyn_f (0..13),
// with or without repeat counts for repeated rows; best picks the shortest as a PK
// writer would.
struct pk_encoding {
    int dyn_f = 14;            // 14 = bit map; -1 = the best dyn_f for run counts
    bool repeat_counts = true;
};

// Big-endian helpers.
std::string be_bytes(std::uint32_t value, int bytes);

std::string pk_preamble(const std::string& comment, std::int32_t design_size,
                        std::int32_t checksum, std::int32_t hppp, std::int32_t vppp);

// The raster bytes of a glyph in the encoding (no header). Also gives dyn_f and
// turn_on actually used.
struct pk_raster {
    std::string bytes;
    int dyn_f = 14;
    bool turn_on = false;
};
pk_raster pk_encode_raster(const pk_glyph& glyph, pk_encoding encoding);

// A whole character packet: flag byte, header in the form, raster. With
// pk_packet_form::smallest the smallest form that holds the values is used.
std::string pk_character(const pk_glyph& glyph, pk_packet_form form = pk_packet_form::smallest,
                         pk_encoding encoding = {});

// A packet from raw parts, for malformed files: the header fields as given, the
// packet length field exactly as given (pl), and raster bytes as given.
struct pk_raw_packet {
    int flag = 0;                  // the whole flag byte (dyn_f, turn_on and form bits)
    std::int64_t pl = 0;           // written as is into the length field
    std::int32_t code = 0;
    std::int32_t tfm = 0;
    std::int32_t dx = 0;           // short forms: whole pixels (dm); long form: scaled
    std::int32_t dy = 0;           // long form only
    std::int32_t w = 0, h = 0, hoff = 0, voff = 0;
    std::string raster;
};
std::string pk_packet(const pk_raw_packet& packet);

// The pl that a well-formed packet of this form and raster length has.
std::int64_t pk_packet_length(int flag, std::size_t raster_bytes);

// Nybbles packed two to a byte, high first; an odd count leaves the last low half 0.
std::string pk_nybbles(const std::vector<int>& nybbles);

// The nybbles of the packed number n (at least 1) for this dyn_f (0..13).
std::vector<int> pk_packed_number(std::int64_t n, int dyn_f);

// The run counts of a glyph's raster, in order, with each repeat count written as its
// negation just before the run count it goes with (as a packer builds them).
std::vector<std::int64_t> pk_run_counts(const pk_glyph& glyph, bool repeat_counts);

std::string pk_special(const std::string& bytes);       // the shortest xxx form
std::string pk_numspecial(std::int32_t value);          // yyy
// The postamble and no-op padding up to a multiple of 4, for a file whose bytes so
// far number already_written.
std::string pk_postamble(std::size_t already_written);

// A whole font: preamble, the glyphs in order, postamble.
std::string pk_font(const std::string& comment, std::int32_t design_size, std::int32_t checksum,
                    std::int32_t hppp, std::int32_t vppp, const std::vector<pk_glyph>& glyphs,
                    pk_encoding encoding = {});

// A minimal TFM file: checksum, design size (fix_word), and per code its width
// (fix_word). Width slot 0 is 0 as TFM files have it; equal widths share a slot.
std::string tfm_file(std::int32_t checksum, std::int32_t design_size,
                     const std::map<int, std::int32_t>& widths);

// A TFM file from raw parts, for malformed files: the size fields exactly as given
// (lf = -1: computed from the others) and the words given, in order: the six size
// words, header, char_info, widths, then whatever rest holds (heights, depths, ...).
struct tfm_raw_file {
    std::int32_t lf = -1;
    std::int32_t lh = 2, bc = 1, ec = 0, nw = 1, nh = 1, nd = 1, ni = 1, nl = 0, nk = 0,
                 ne = 0, np = 0;
    std::vector<std::int32_t> header;     // header[0] checksum, header[1] design size
    std::vector<std::int32_t> char_info;  // one word per code bc..ec
    std::vector<std::int32_t> widths;
    std::vector<std::int32_t> rest;
};
std::string tfm_words(const tfm_raw_file& tfm);

// A decoded PK font, read independently of the programs, to check their output.
struct pk_decoded_char {
    int flag = 0;
    std::int32_t code = 0;        // full code (long form: all 32 bits)
    std::int32_t tfm = 0;
    std::int32_t dx = 0, dy = 0;  // scaled
    std::int32_t w = 0, h = 0, hoff = 0, voff = 0;
    std::vector<std::string> rows;  // '*' black, ' ' white, each exactly w long
};
struct pk_decoded_font {
    std::string comment;
    std::int32_t design_size = 0, checksum = 0, hppp = 0, vppp = 0;
    std::vector<pk_decoded_char> chars;
    std::vector<std::string> specials;  // xxx strings, in order
    std::vector<std::int32_t> numspecials;
    std::string trailer;                // the bytes after the postamble byte
};
// Throws std::runtime_error on a malformed file.
pk_decoded_font pk_decode(const std::string& pk_bytes);

// The glyph that builds a decoded character again.
pk_glyph glyph_of(const pk_decoded_char& c);
