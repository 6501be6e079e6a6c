/*
 * Reads the first words of a TFM file in three stages: the sizes, the header, and the character
 * and width tables. The stages must run in this order, because read_sizes sets header_length, the
 * code range and width_count, which the later stages use to know how many words to take.
 * read_tfm_metrics turns the first stage that fails into a status. Fields filled by the stages
 * before a failure stay set. pix_widths_of later turns the widths read here into scaled pixels.
 */
#include "tfm.h"

#include "fixed_point.h"

namespace {

// The next word of the file. In the checked mode a word needed after the end of the
// file makes it bad; in Morvane's it reads as 0.
bool next_tfm_word(word_file& tfm, tfm_mode mode, std::int32_t& word)
{
    if (mode == tfm_mode::checked && at_end(tfm))
        return false;
    word = get_word(tfm);
    return true;
}

std::uint32_t high_half(std::int32_t w) { return static_cast<std::uint32_t>(w) >> 16; }
std::uint32_t low_half(std::int32_t w) { return static_cast<std::uint32_t>(w) & 0xFFFF; }
// The shift is done on the unsigned value, so the result is always 0..255. A negative word gives
// 128 or more, which is how the sign checks below read it.
int first_byte(std::int32_t w) { return static_cast<int>(static_cast<std::uint32_t>(w) >> 24); }

// A half-word of 2^15 or more is refused for every count read here.
constexpr std::uint32_t half_limit = 32768;
// Header words 2 to 17 go into header_bytes: 16 words of 4 bytes each fill its 64 bytes.
constexpr std::uint32_t first_stored_header_word = 2;
constexpr std::uint32_t last_stored_header_word = 17;

// Words 0 to 2: lf and lh, bc and ec, nw and nh.
bool read_sizes(word_file& tfm, tfm_values& values, tfm_mode mode)
{
    std::int32_t w = 0;
    if (!next_tfm_word(tfm, mode, w))
        return false;
    std::uint32_t lh = low_half(w);
    // The checked mode needs at least the checksum and the design size. With a shorter header in
    // the morvane mode, those fields keep what they held before.
    if (lh >= half_limit || (mode == tfm_mode::checked && lh < 2))
        return false;
    values.header_length = static_cast<std::int32_t>(lh);
    if (!next_tfm_word(tfm, mode, w))
        return false;
    std::uint32_t bc = high_half(w);
    std::uint32_t ec = low_half(w);
    if (bc >= half_limit || ec >= half_limit)
        return false;
    // An empty range such as bc 5 and ec 3 is stored as 1 and 0, so that the character loop in
    // read_tables runs zero times.
    if (ec < bc) {
        bc = 1;
        ec = 0;
    } else if (ec > 255) {
        return false;
    }
    values.first_code = static_cast<std::int32_t>(bc);
    values.last_code = static_cast<std::int32_t>(ec);
    if (!next_tfm_word(tfm, mode, w))
        return false;
    std::uint32_t nw = high_half(w);
    // There must be a slot 0, and no more slots than tfm_width has.
    if (nw >= half_limit || nw == 0 || nw > max_width_slots)
        return false;
    values.width_count = static_cast<std::int32_t>(nw);
    values.last_width = static_cast<int>(nw) - 1;
    return true;
}

// Words 3 to 5 (nd, ni, nl, nk, ne, np), then the header: the checksum, the design
// size (not negative) and the words kept for the specials.
bool read_header(word_file& tfm, tfm_values& values, tfm_mode mode)
{
    std::int32_t w = 0;
    // The three words holding the other table counts are read and not used.
    for (int k = 0; k < 3; ++k)
        if (!next_tfm_word(tfm, mode, w))
            return false;
    const std::uint32_t lh = static_cast<std::uint32_t>(values.header_length);
    for (std::uint32_t k = 0; k < lh; ++k) {
        if (!next_tfm_word(tfm, mode, w))
            return false;
        if (k == 0) {
            values.tfm_checksum = w;
        } else if (k == 1) {
            // A first byte above 127 means the design size is negative.
            if (first_byte(w) > 127)
                return false;
            values.tfm_design_size = w;
        } else if (k <= last_stored_header_word) {
            // Word k lands at bytes 4(k − 2) onward; word 17 fills bytes 60 to 63. Words after 17
            // are read and dropped.
            std::uint8_t* b = values.header_bytes + 4 * (k - first_stored_header_word);
            const std::uint32_t u = static_cast<std::uint32_t>(w);
            // The bytes are stored highest first, in file order.
            b[0] = static_cast<std::uint8_t>(u >> 24);
            b[1] = static_cast<std::uint8_t>(u >> 16);
            b[2] = static_cast<std::uint8_t>(u >> 8);
            b[3] = static_cast<std::uint8_t>(u);
        }
    }
    return true;
}

// The character table's width indices, then the widths: each below 16 design units
// in magnitude (first byte 0 or 255).
bool read_tables(word_file& tfm, tfm_values& values, tfm_mode mode)
{
    std::int32_t w = 0;
    if (mode == tfm_mode::morvane)
        for (std::uint8_t& index : values.width_index)
            index = 0;
    for (std::int32_t c = values.first_code; c <= values.last_code; ++c) {
        if (!next_tfm_word(tfm, mode, w))
            return false;
        int b = first_byte(w);
        // An index must name a slot that was read; 0 marks a code with no character.
        if (b > values.last_width)
            return false;
        values.width_index[c] = static_cast<std::uint8_t>(b);
    }
    for (std::int32_t k = 0; k < values.width_count; ++k) {
        if (!next_tfm_word(tfm, mode, w))
            return false;
        int b = first_byte(w);
        if (b != 0 && b != 255)
            return false;
        if (k == 0 && mode == tfm_mode::morvane && w != 0)
            return false;
        values.tfm_width[k] = w;
    }
    return true;
}

} // namespace

tfm_status read_tfm_metrics(word_file& tfm, tfm_values& values, tfm_mode mode)
{
    // Each stage reads on from where the one before stopped, so the status also says which values
    // are already filled in.
    if (!read_sizes(tfm, values, mode))
        return tfm_status::bad_sizes;
    if (!read_header(tfm, values, mode))
        return tfm_status::bad_header;
    if (!read_tables(tfm, values, mode))
        return tfm_status::bad_tables;
    return tfm_status::good;
}

void pix_widths_of(const tfm_values& tfm, double width_to_pixels, std::int64_t* pix_width)
{
    // pix_width needs room for last_width + 1 entries.
    for (int k = 0; k <= tfm.last_width; ++k)
        pix_width[k] = pix_width_of(tfm.tfm_width[k], width_to_pixels);
}
