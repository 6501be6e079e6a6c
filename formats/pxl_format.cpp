/*
 * Converts a PXL directory entry to and from its four 32-bit words. Width and height share one
 * word as its high and low 16-bit halves, the two offsets likewise, and the raster pointer and TFM
 * width are copied unchanged; pxl_unpack_entry reverses pxl_pack_entry.
 */
#include "pxl_format.h"

namespace {

// Two 16-bit halves to one word, each half in two's complement of its own width.
std::int32_t halves_word(std::uint16_t high, std::uint16_t low)
{
    // Joined in unsigned arithmetic so a high half of 0x8000 or more does not overflow a signed
    // shift; high 0xFFFF with low 0x0001 gives -65535.
    return static_cast<std::int32_t>((std::uint32_t{high} << 16) | std::uint32_t{low});
}

std::uint16_t high_half(std::int32_t word)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) >> 16);
}

std::uint16_t low_half(std::int32_t word)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) & 0xFFFFu);
}

} // namespace

std::int32_t pxl_size_word(std::uint16_t width, std::uint16_t height)
{
    return halves_word(width, height);
}

std::int32_t pxl_offset_word(std::int16_t x_offset, std::int16_t y_offset)
{
    // A negative offset keeps its bits: -1 becomes 0xFFFF here, and pxl_unpack_entry's cast back
    // to int16 recovers -1.
    return halves_word(static_cast<std::uint16_t>(x_offset), static_cast<std::uint16_t>(y_offset));
}

void pxl_pack_entry(const pxl_char_entry& entry, std::int32_t words[pxl_entry_words])
{
    words[0] = pxl_size_word(entry.width, entry.height);
    words[1] = pxl_offset_word(entry.x_offset, entry.y_offset);
    words[2] = entry.raster_pointer;
    words[3] = entry.tfm_width;
}

pxl_char_entry pxl_unpack_entry(const std::int32_t words[pxl_entry_words])
{
    pxl_char_entry entry;
    entry.width = high_half(words[0]);
    entry.height = low_half(words[0]);
    entry.x_offset = static_cast<std::int16_t>(high_half(words[1]));
    entry.y_offset = static_cast<std::int16_t>(low_half(words[1]));
    entry.raster_pointer = words[2];
    entry.tfm_width = words[3];
    return entry;
}
