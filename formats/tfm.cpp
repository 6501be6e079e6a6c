#include "tfm.h"

namespace {

// Kestrine and Lumbrel test for the end of the file before each word: a word
// needed after the end makes the file bad.
bool next_tfm_word(word_file& tfm, std::int32_t& word)
{
    if (at_end(tfm))
        return false;
    word = get_word(tfm);
    return true;
}

std::uint32_t high_half(std::int32_t w) { return static_cast<std::uint32_t>(w) >> 16; }
std::uint32_t low_half(std::int32_t w) { return static_cast<std::uint32_t>(w) & 0xFFFF; }
int first_byte(std::int32_t w) { return static_cast<int>(static_cast<std::uint32_t>(w) >> 24); }

constexpr std::uint32_t half_limit = 32768;

} // namespace

bool read_tfm_words(word_file& tfm, tfm_values& values)
{
    std::int32_t w = 0;
    // lf, lh
    if (!next_tfm_word(tfm, w))
        return false;
    std::uint32_t lh = low_half(w);
    if (lh >= half_limit || lh < 2)
        return false;
    // bc, ec
    if (!next_tfm_word(tfm, w))
        return false;
    std::uint32_t bc = high_half(w);
    std::uint32_t ec = low_half(w);
    if (bc >= half_limit || ec >= half_limit)
        return false;
    if (ec < bc) {
        bc = 1;
        ec = 0;
    } else if (ec > 255) {
        return false;
    }
    // nw, nh
    if (!next_tfm_word(tfm, w))
        return false;
    std::uint32_t nw = high_half(w);
    if (nw >= half_limit || nw == 0 || nw > max_width_slots)
        return false;
    values.last_width = static_cast<int>(nw) - 1;
    // nd, ni, nl, nk, ne, np, then the header
    for (std::uint32_t k = 0; k < lh + 3; ++k) {
        if (!next_tfm_word(tfm, w))
            return false;
        if (k == 3) {
            values.tfm_checksum = w;
        } else if (k == 4) {
            if (first_byte(w) > 127)
                return false;
            values.tfm_design_size = w;
        }
    }
    for (std::uint32_t c = bc; c <= ec; ++c) {
        if (!next_tfm_word(tfm, w))
            return false;
        int b = first_byte(w);
        if (b > values.last_width)
            return false;
        values.width_index[c] = static_cast<std::uint8_t>(b);
    }
    for (std::uint32_t k = 0; k < nw; ++k) {
        if (!next_tfm_word(tfm, w))
            return false;
        int b = first_byte(w);
        if (b != 0 && b != 255)
            return false;
        values.tfm_width[k] = w;
    }
    return true;
}
